#pragma once

#include "database.h"
#include "table_def.h"

#include <QString>
#include <QStringList>

// The declared type of a column on the engine: both dialects side by side in one place.
QString DeclaredType(const FieldDef &field, DbKind kind);

// What the column itself refuses beyond its declared type, empty when nothing: on SQLite a sized
// text longer than its size and a date that is not a real day 'YYYY-MM-DD', as PostgreSQL's
// varchar(n) and date refuse them. Starts with a blank.
QString ColumnCheck(const FieldDef &field, const QString &table, DbKind kind);

// CREATE TABLE followed by the table's CREATE INDEX statements. Identifiers unquoted; no
// foreign keys, so tables can be emptied in any order.
QStringList CreateTableStatements(const TableDef &table, DbKind kind);
