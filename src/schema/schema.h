#pragma once

// The schema library in one include.
#include "database_creation.h"
#include "delivered_rows.h"
#include "schema_ddl.h"
#include "schema_tables.h"
