/*
 * Creates the schema and its starting rows in one transaction. CreateEmbeddedDatabase wraps this
 * for a new SQLite file and removes the files it made if anything fails. Demo departments are
 * written whenever demo data or synthetic staff are asked for, with synthetic staff written after
 * any demo staff.
 */
#include "database_creation.h"

#include "delivered_rows.h"
#include "demo_data_writer.h"
#include "schema_ddl.h"
#include "schema_tables.h"

#include <QFile>
#include <QFileInfo>

void CreateDatabaseContent(Database &db, const CreateOptions &options)
{
    // Checked before the transaction opens, so a negative count changes nothing.
    if (options.syntheticStaff < 0)
        throw DbError(QStringLiteral("合成职员人数不能为负数"));
    Transaction transaction(db);
    for (const TableDef &table : SchemaTables())
        for (const QString &statement : CreateTableStatements(table, db.kind()))
            db.execute(statement);
    InsertDeliveredRows(db);
    if (options.demoData || options.syntheticStaff > 0) {
        DemoDataWriter writer(db, options.referenceDate.isValid() ? options.referenceDate : QDate::currentDate());
        writer.writeDepartments();
        if (options.demoData)
            writer.writeDemoStaff();
        // Also reached with a count of 0 when only demo data is asked for.
        writer.writeSyntheticStaff(options.syntheticStaff);
    }
    transaction.commit();
}

void CreateEmbeddedDatabase(const QString &path, const CreateOptions &options)
{
    if (QFileInfo::exists(path))
        throw DbError(QStringLiteral("数据库文件已存在：%1").arg(path));
    bool created = false;
    try {
        auto db = Database::createEmbedded(path);
        // Set only once createEmbedded has returned, so the cleanup removes files only when this
        // call made the database.
        created = true;
        CreateDatabaseContent(*db, options);
    } catch (...) {
        // The connection is closed by now; nothing half-made stays behind, and a file that
        // appeared from elsewhere meanwhile is not ours to remove.
        if (created) {
            for (const QString &suffix : {QString(), QStringLiteral("-journal"), QStringLiteral("-wal"), QStringLiteral("-shm")})
                QFile::remove(path + suffix);
        }
        throw;
    }
}
