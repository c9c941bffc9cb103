/*
 * Linear scans over a table's columns: a name match ignoring case, and the first column marked as
 * primary key.
 */
#include "table_def.h"

const FieldDef *TableDef::field(const QString &fieldName) const
{
    for (const FieldDef &f : fields)
        if (f.name.compare(fieldName, Qt::CaseInsensitive) == 0)
            return &f;
    return nullptr;
}

QString TableDef::keyField() const
{
    for (const FieldDef &f : fields)
        if (f.primaryKey)
            return f.name;
    return {};
}
