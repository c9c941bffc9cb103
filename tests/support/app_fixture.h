#pragma once

#include "app_context.h"
#include "program_globals.h"
#include "schema.h"
#include "scripted_ui.h"
#include "test_db.h"

#include <QMap>
#include <QSqlQuery>
#include <QStringList>
#include <QtTest>

// A fresh database shared through the application context as the program shares its own, with
// scripted message boxes, file dialogs and clock. The fixture's own connection is closed, so the
// program's connection is the only one on the database.
struct AppFixture {
    TestDb t;
    ScriptedUi ui;

    explicit AppFixture(const CreateOptions &options)
    {
        CreateDatabaseContent(t.db(), options);
        t.db().close();
        AppContext::instance().setDatabase(t.openSecond());
        ResetProgramGlobals();
        SqlServerMode = TestDb::serverRequested();
    }
    ~AppFixture() { AppContext::instance().setDatabase(nullptr); }

    static CreateOptions withDemoData(bool demo)
    {
        CreateOptions o;
        o.demoData = demo;
        o.referenceDate = QDate(2024, 1, 5);
        return o;
    }

    Database &db() { return AppDb(); }
    int count(const QString &table) { return db().scalar(QStringLiteral("select count(*) from ") + table).toInt(); }
};

// One value in a form that compares equal across both engines (dates as ISO text, numbers by
// value, pictures as hex).
inline QString normalised(const FieldDef &field, const QVariant &v)
{
    if (v.isNull())
        return QStringLiteral("<null>");
    switch (field.type) {
    case FieldType::Date:
        return v.typeId() == QMetaType::QDate ? v.toDate().toString(Qt::ISODate) : v.toString();
    case FieldType::Float:
    case FieldType::Decimal:
        return QString::number(v.toDouble(), 'g', 15);
    case FieldType::Integer:
    case FieldType::SmallInt:
    case FieldType::AutoKey:
        return QString::number(v.toLongLong());
    case FieldType::Blob:
        return QString::fromLatin1(v.toByteArray().toHex());
    case FieldType::Text:
        break;
    }
    return v.toString();
}

// Every row of every schema table, each table's rows sorted.
inline QMap<QString, QStringList> dumpAll(Database &db)
{
    QMap<QString, QStringList> out;
    for (const TableDef &table : SchemaTables()) {
        QStringList columns;
        for (const FieldDef &f : table.fields)
            columns << f.name;
        QSqlQuery q = db.exec(QStringLiteral("select %1 from %2").arg(columns.join(QStringLiteral(", ")), table.name));
        QStringList rows;
        while (q.next()) {
            QStringList values;
            for (qsizetype i = 0; i < table.fields.size(); ++i)
                values << normalised(table.fields.at(i), q.value(int(i)));
            rows << values.join(QLatin1Char('|'));
        }
        rows.sort();
        out.insert(table.name, rows);
    }
    return out;
}
