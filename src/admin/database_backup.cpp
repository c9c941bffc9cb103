#include "database_backup.h"

#include "schema_ddl.h"
#include "schema_tables.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QTemporaryFile>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// An empty file with a unique name in the folder of `path`, reserved so that nothing else takes
// the name while we fill it.
QString reserveBeside(const QString &path, const QString &purpose)
{
    const QFileInfo fi(path);
    QTemporaryFile f(fi.absoluteDir().filePath(QStringLiteral(".%1.%2.XXXXXX").arg(fi.fileName(), purpose)));
    f.setAutoRemove(false);
    if (!f.open())
        throw DbError(QStringLiteral("无法建立临时文件：%1").arg(fi.absolutePath()), f.errorString());
    return f.fileName();
}

// Puts `from` in the place of `to` in one step (rename(2) replaces an existing file atomically).
void replaceFile(const QString &from, const QString &to)
{
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0)
        throw DbError(QStringLiteral("无法替换文件：%1").arg(to), qt_error_string(errno));
}

// A database file and the journals SQLite may leave beside it.
void removeDatabaseFiles(const QString &path)
{
    for (const QString &suffix : {QString(), QStringLiteral("-journal"), QStringLiteral("-wal"), QStringLiteral("-shm")})
        QFile::remove(path + suffix);
}

void copyFileInto(const QString &source, const QString &target)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        throw DbError(QStringLiteral("无法读取文件：%1").arg(source), in.errorString());
    QFile out(target);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw DbError(QStringLiteral("无法写入文件：%1").arg(target), out.errorString());
    while (!in.atEnd()) {
        const QByteArray chunk = in.read(1 << 20);
        if (chunk.isEmpty() && in.error() != QFileDevice::NoError)
            throw DbError(QStringLiteral("无法读取文件：%1").arg(source), in.errorString());
        if (out.write(chunk) != chunk.size())
            throw DbError(QStringLiteral("无法写入文件：%1").arg(target), out.errorString());
    }
    if (!out.flush())
        throw DbError(QStringLiteral("无法写入文件：%1").arg(target), out.errorString());
}

bool sameFile(const QString &a, const QString &b)
{
    const QString ca = QFileInfo(a).canonicalFilePath();
    return !ca.isEmpty() && ca == QFileInfo(b).canonicalFilePath();
}

// One file under two names, hard links included.
bool sameInode(const QString &a, const QString &b)
{
    struct stat sa, sb;
    return ::stat(QFile::encodeName(a).constData(), &sa) == 0 && ::stat(QFile::encodeName(b).constData(), &sb) == 0
           && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

QString columnList(const TableDef &table)
{
    QStringList names;
    for (const FieldDef &f : table.fields)
        names << f.name;
    return names.join(QStringLiteral(", "));
}

// Copies every row of one schema table, column by column as the schema lists them.
void copyRows(Database &from, Database &to, const TableDef &table)
{
    const QString columns = columnList(table);
    QStringList marks;
    for (qsizetype i = 0; i < table.fields.size(); ++i)
        marks << QStringLiteral("?");
    QSqlQuery insert = to.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                      .arg(table.name, columns, marks.join(QStringLiteral(", "))));
    QSqlQuery rows = from.exec(QStringLiteral("SELECT %1 FROM %2").arg(columns, table.name));
    QVariantList values;
    while (rows.next()) {
        values.clear();
        for (qsizetype i = 0; i < table.fields.size(); ++i)
            values << rows.value(int(i));
        to.run(insert, values);
    }
    if (rows.lastError().type() != QSqlError::NoError)
        throw DbError(QStringLiteral("读取数据表失败：%1").arg(table.name), rows.lastError().text());
}

// Declared types compared as SQLite keeps them: upper case, blanks removed.
QString typeKey(const QString &declared)
{
    return declared.toUpper().remove(QLatin1Char(' '));
}

// The file must carry this program's schema exactly: its tables and no others, each with its
// columns and their declared types, and its keys; no triggers or views of its own, which would
// run or answer inside the live database.
void checkSchema(Database &file)
{
    const QVariant foreign = file.scalar(QStringLiteral("select type || ' ' || name from sqlite_master "
                                                        "where type in ('trigger', 'view') order by name"));
    if (foreign.isValid())
        throw DbError(QStringLiteral("备份文件含有本系统之外的对象：%1").arg(foreign.toString()));
    QSqlQuery tables = file.exec(QStringLiteral("select name from sqlite_master where type = 'table' "
                                                "and name not like 'sqlite!_%' escape '!'"));
    while (tables.next()) {
        if (!FindTable(tables.value(0).toString()))
            throw DbError(QStringLiteral("备份文件含有本系统之外的数据表：%1").arg(tables.value(0).toString()));
    }
    for (const TableDef &table : SchemaTables()) {
        if (!file.hasTable(table.name))
            throw DbError(QStringLiteral("备份文件缺少数据表：%1").arg(table.name));
        struct Column {
            QString type;
            bool primaryKey = false;
        };
        QHash<QString, Column> columns;   // by lower-case name
        QSqlQuery info = file.exec(QStringLiteral("select name, type, pk from pragma_table_info(:t)"),
                                   QVariantMap{{QStringLiteral("t"), table.name}});
        while (info.next())
            columns.insert(info.value(0).toString().toLower(), {typeKey(info.value(1).toString()), info.value(2).toInt() > 0});
        if (columns.size() != table.fields.size())
            throw DbError(QStringLiteral("备份文件的数据表字段不符：%1").arg(table.name));
        for (const FieldDef &f : table.fields) {
            const auto it = columns.constFind(f.name.toLower());
            if (it == columns.constEnd())
                throw DbError(QStringLiteral("备份文件缺少字段：%1.%2").arg(table.name, f.name));
            const bool autoKey = f.type == FieldType::AutoKey;
            const QString expected = autoKey ? QStringLiteral("INTEGER") : typeKey(DeclaredType(f, DbKind::Embedded));
            if (it->type != expected || it->primaryKey != (f.primaryKey || autoKey))
                throw DbError(QStringLiteral("备份文件的字段类型不符：%1.%2").arg(table.name, f.name));
        }
        // An automatic key is one only with AUTOINCREMENT: without it SQLite reuses the keys of
        // deleted rows.
        const bool hasAutoKey = std::any_of(table.fields.cbegin(), table.fields.cend(),
                                            [](const FieldDef &f) { return f.type == FieldType::AutoKey; });
        const QString ddl = typeKey(file.scalar(QStringLiteral("select sql from sqlite_master where type = 'table' "
                                                               "and lower(name) = lower(:t)"),
                                                QVariantMap{{QStringLiteral("t"), table.name}})
                                        .toString());
        if (hasAutoKey != ddl.contains(QLatin1String("AUTOINCREMENT")))
            throw DbError(QStringLiteral("备份文件的自动编号字段不符：%1").arg(table.name));
    }
}

std::unique_ptr<Database> openBackup(const QString &path)
{
    auto file = Database::openEmbedded(path);   // a missing file or a non-database throws here
    const QString verdict = file->scalar(QStringLiteral("PRAGMA integrity_check")).toString();
    if (verdict != QLatin1String("ok"))
        throw DbError(QStringLiteral("备份文件已损坏：%1").arg(path), verdict);
    checkSchema(*file);
    return file;
}

// Points the sequence behind each automatic key just past the highest key in its table.
void resetKeySequences(Database &db)
{
    for (const TableDef &table : SchemaTables()) {
        for (const FieldDef &f : table.fields) {
            if (f.type != FieldType::AutoKey)
                continue;
            // pg_get_serial_sequence folds the table name like an identifier but takes the
            // column name literally.
            db.exec(QStringLiteral("SELECT setval(pg_get_serial_sequence(:tab, :col), COALESCE(MAX(%1), 0) + 1, false) "
                                   "FROM %2")
                        .arg(f.name, table.name),
                    QVariantMap{{QStringLiteral("tab"), table.name}, {QStringLiteral("col"), f.name.toLower()}});
        }
    }
}

// Keeps the closed live file under `kept` while the new one takes its name: a hard link costs
// nothing, a copy serves file systems without links.
void keepOldFile(const QString &live, const QString &kept)
{
    QFile::remove(kept);
    if (::link(QFile::encodeName(live).constData(), QFile::encodeName(kept).constData()) == 0)
        return;
    if (!QFile::copy(live, kept))
        throw DbError(QStringLiteral("无法保留原数据库文件：%1").arg(live));
}

} // namespace

void BackupEmbeddedDatabase(Database &db, const QString &target)
{
    // The snapshot renamed over the live file would cut the open connection off from the file.
    if (sameFile(target, db.embeddedPath()))
        throw DbError(QStringLiteral("备份文件不能是数据库文件本身：%1").arg(target));
    const QString temp = reserveBeside(target, QStringLiteral("part"));
    try {
        // VACUUM INTO writes a consistent copy while the database stays in use; it accepts the
        // empty file we reserved.
        db.execute(QStringLiteral("VACUUM INTO :path"), QVariantMap{{QStringLiteral("path"), temp}});
        replaceFile(temp, target);
    } catch (...) {
        removeDatabaseFiles(temp);
        throw;
    }
}

void BackupServerDatabase(Database &db, const QString &target)
{
    const QString temp = reserveBeside(target, QStringLiteral("part"));
    QFile::remove(temp);   // the file is made by the SQLite driver under the reserved name
    try {
        {
            auto file = Database::createEmbedded(temp);
            Transaction read(db);
            db.execute(QStringLiteral("SET TRANSACTION ISOLATION LEVEL REPEATABLE READ, READ ONLY"));
            Transaction write(*file);
            for (const TableDef &table : SchemaTables()) {
                for (const QString &statement : CreateTableStatements(table, DbKind::Embedded))
                    file->execute(statement);
                copyRows(db, *file, table);
            }
            write.commit();
            read.commit();
        }
        replaceFile(temp, target);
    } catch (...) {
        removeDatabaseFiles(temp);
        throw;
    }
}

void CheckBackupFile(const QString &path)
{
    openBackup(path);
}

void RestoreEmbeddedDatabase(Database &db, const QString &source)
{
    const QString live = db.embeddedPath();
    // The restored bytes are copied next to the live file first and checked there, so what is
    // swapped in is exactly what passed the check, and the swap is a rename on one disk.
    const QString incoming = reserveBeside(live, QStringLiteral("restore"));
    try {
        // Closing a descriptor of our own on the live file would drop every lock that SQLite's
        // connections hold on it: the live file is copied by SQLite (into the empty file).
        if (sameInode(source, live))
            db.execute(QStringLiteral("VACUUM INTO :path"), QVariantMap{{QStringLiteral("path"), incoming}});
        else
            copyFileInto(source, incoming);
        CheckBackupFile(incoming);
        QFile::setPermissions(incoming, QFile::permissions(live));
    } catch (...) {
        removeDatabaseFiles(incoming);
        throw;
    }

    db.close();
    QString kept;
    try {
        // A journal still beside the closed file belongs to the old database (another program
        // has it open, or a crash left it): the restored file must not meet it.
        if (QFileInfo::exists(live + QStringLiteral("-journal")) || QFileInfo::exists(live + QStringLiteral("-wal")))
            throw DbError(QStringLiteral("数据库文件正被其他程序使用：%1").arg(live));
        kept = reserveBeside(live, QStringLiteral("old"));
        keepOldFile(live, kept);
        replaceFile(incoming, live);
    } catch (...) {
        removeDatabaseFiles(incoming);
        if (!kept.isEmpty())
            QFile::remove(kept);
        db.reopen();
        throw;
    }

    try {
        db.reopen();
    } catch (const DbError &) {
        // The old file goes back under its name; whatever happens there, the caller hears of
        // the failed restore.
        try {
            replaceFile(kept, live);
            db.reopen();
        } catch (const DbError &) {
        }
        throw;
    }
    QFile::remove(kept);
}

bool EndOtherSessions(Database &db)
{
    QList<qint64> others;
    QSqlQuery q = db.exec(QStringLiteral("select pid from pg_stat_activity where datname = current_database() "
                                         "and pid <> pg_backend_pid() "
                                         // Another role's sessions show no backend type to us;
                                         // server processes have no user.
                                         "and (backend_type = 'client backend' or (backend_type is null and usesysid is not null))"));
    while (q.next())
        others << q.value(0).toLongLong();
    bool allEnded = true;
    for (const qint64 pid : others) {
        try {
            // The server refuses, with an error, sessions this role may not end.
            db.scalar(QStringLiteral("select pg_terminate_backend(:pid)"), QVariantMap{{QStringLiteral("pid"), pid}});
        } catch (const DbError &) {
            allEnded = false;
        }
    }
    return allEnded;
}

void RestoreServerDatabase(Database &db, const QString &source, int lockTimeoutMs)
{
    auto file = openBackup(source);
    QStringList tables;
    for (const TableDef &table : SchemaTables())
        tables << table.name;

    bool sequencesMoved = false;
    try {
        Transaction transaction(db);
        // Other clerks' sessions may hold the tables; give up rather than wait for ever.
        db.execute(QStringLiteral("SELECT set_config('lock_timeout', :ms, true)"),
                   QVariantMap{{QStringLiteral("ms"), QStringLiteral("%1ms").arg(lockTimeoutMs)}});
        db.execute(QStringLiteral("LOCK TABLE %1 IN ACCESS EXCLUSIVE MODE").arg(tables.join(QStringLiteral(", "))));
        for (const QString &table : tables)
            db.execute(QStringLiteral("DELETE FROM %1").arg(table));
        for (const TableDef &table : SchemaTables())
            copyRows(*file, db, table);
        sequencesMoved = true;
        resetKeySequences(db);
        transaction.commit();
    } catch (const DbError &) {
        // setval is not undone by a rollback: bring the sequences back in step with the rows
        // that stayed. Should that fail too, the restore's own failure is what the caller hears.
        if (sequencesMoved) {
            try {
                resetKeySequences(db);
            } catch (const DbError &) {
            }
        }
        throw;
    }
}
