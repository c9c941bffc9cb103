#pragma once

#include "field_def.h"

#include <QList>
#include <QString>
#include <QStringList>

// One table of the schema: its columns in order and the columns that get an index.
struct TableDef {
    QString name;
    QList<FieldDef> fields;
    QStringList indexes;         // single-column indexes
    QStringList prefixIndexes;   // single-column indexes serving LIKE 'code%' subtree selections
    QStringList uniqueIndexes;   // single-column indexes that keep a value to one row (nulls aside)

    // The column of that name, ignoring case; nullptr when there is none.
    const FieldDef *field(const QString &fieldName) const;
    // The primary-key column's name; empty when the table has none.
    QString keyField() const;
};
