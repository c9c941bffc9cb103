#pragma once

// The shared unit in one include.
#include "gbk.h"
#include "id_generator.h"
#include "ini_file.h"
#include "stored_password.h"
#include "text_helpers.h"
