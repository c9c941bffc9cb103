#pragma once

#include "database.h"

#include <QString>

// The level code of the root department: the delivered Admin operator's subtree. The demo tree
// is built under it, and in a database without demo data the Admin's first department gets it.
QString RootDeptLvCode();

// Writes the rows a new database needs to be usable at once: system parameters (with the
// organisation name as parameter 90), code categories and values, the functions that rights
// govern, the Excel import rules, the 21 custom attributes with a few options, and the operator
// "Admin" (empty password, every right).
void InsertDeliveredRows(Database &db);
