#include "schema_ddl.h"

QString DeclaredType(const FieldDef &field, DbKind kind)
{
    const bool server = kind == DbKind::Server;
    switch (field.type) {
    case FieldType::Text:
        // SQLite does not enforce the width itself: see ColumnCheck.
        return QStringLiteral("VARCHAR(%1)").arg(field.size);
    case FieldType::Integer:
        return QStringLiteral("INTEGER");
    case FieldType::SmallInt:
        return QStringLiteral("SMALLINT");
    case FieldType::AutoKey:
        // Both engines hand the key back through INSERT ... RETURNING Id.
        return server ? QStringLiteral("SERIAL PRIMARY KEY") : QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT");
    case FieldType::Float:
        return server ? QStringLiteral("DOUBLE PRECISION") : QStringLiteral("REAL");
    case FieldType::Decimal:
        return QStringLiteral("NUMERIC(18,2)");
    case FieldType::Date:
        // SQLite keeps the bound text 'YYYY-MM-DD'; the declared name tells readers it is a date.
        return QStringLiteral("DATE");
    case FieldType::Blob:
        return server ? QStringLiteral("BYTEA") : QStringLiteral("BLOB");
    }
    return {};
}

QString ColumnCheck(const FieldDef &field, const QString &table, DbKind kind)
{
    if (kind == DbKind::Server)
        return {};
    // Named "table.column", so that SQLite's "CHECK constraint failed: H_Staffer.Name" says which
    // field refused the value (the data layer turns it into the operator's message).
    const QString name = QStringLiteral(" CONSTRAINT \"%1.%2\" ").arg(table, field.name);
    switch (field.type) {
    case FieldType::Text:
        // Characters, as PostgreSQL's varchar(n) counts them.
        if (field.size > 0)
            return name + QStringLiteral("CHECK(length(%1) <= %2)").arg(field.name).arg(field.size);
        return {};
    case FieldType::Date:
        // Only a real day 'YYYY-MM-DD' (the modifier makes SQLite roll 30 February over, so it
        // differs): no date-time text, empty text or number, none of which PostgreSQL's date takes.
        return name + QStringLiteral("CHECK(date(%1,'+0 days') IS %1)").arg(field.name);
    default:
        return {};
    }
}

QStringList CreateTableStatements(const TableDef &table, DbKind kind)
{
    QStringList columns;
    for (const FieldDef &f : table.fields) {
        QString column = f.name + QLatin1Char(' ') + DeclaredType(f, kind) + ColumnCheck(f, table.name, kind);
        // SQLite would let a NULL into a non-integer primary key.
        if (f.primaryKey && f.type != FieldType::AutoKey)
            column += QStringLiteral(" NOT NULL PRIMARY KEY");
        columns << column;
    }
    QStringList out;
    out << QStringLiteral("CREATE TABLE %1 (%2)").arg(table.name, columns.join(QStringLiteral(", ")));
    for (const QString &f : table.indexes)
        out << QStringLiteral("CREATE INDEX IX_%1_%2 ON %1 (%2)").arg(table.name, f);
    for (const QString &f : table.uniqueIndexes)
        out << QStringLiteral("CREATE UNIQUE INDEX UX_%1_%2 ON %1 (%2)").arg(table.name, f);
    // PostgreSQL uses a plain index for LIKE 'prefix%' only under the C collation.
    const QString prefixOps = kind == DbKind::Server ? QStringLiteral(" varchar_pattern_ops") : QString();
    for (const QString &f : table.prefixIndexes)
        out << QStringLiteral("CREATE INDEX IX_%1_%2 ON %1 (%2%3)").arg(table.name, f, prefixOps);
    return out;
}
