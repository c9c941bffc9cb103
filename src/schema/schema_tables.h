#pragma once

#include "table_def.h"

#include <QList>
#include <QMetaType>
#include <QString>

// The table dictionary: every table of the database with its columns (name, type, size,
// caption, code category). The DDL of both engines is made from it.
const QList<TableDef> &SchemaTables();

// Look-ups ignoring case (PostgreSQL reports names in lower case); nullptr when unknown.
const TableDef *FindTable(const QString &name);
const FieldDef *FindField(const QString &table, const QString &field);

// The type the data layer holds a column of this kind in.
QMetaType::Type FieldMetaType(FieldType type);

// Lets the data layer read each column in its schema type on both engines (dates as QDate,
// pictures as QByteArray, numbers as Int or Double, texts as QString). With an empty table
// name a field is answered by its name alone when that name has one type throughout.
void InstallSchemaTypeHints();
