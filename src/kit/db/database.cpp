#include "database.h"

#include <QAtomicInteger>
#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlRecord>
#include <QTime>

namespace {

QString nextConnectionName()
{
    static QAtomicInteger<quint64> counter;
    return QStringLiteral("quendrel-%1").arg(counter.fetchAndAddRelaxed(1) + 1);
}

QString errorText(const QSqlError &e)
{
    QString t = e.text().trimmed();
    if (t.isEmpty())
        t = e.databaseText().trimmed();
    return t;
}

// SQLite files start with this 16-byte header; anything else is not a database.
bool looksLikeSqliteFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    return f.read(16) == QByteArray("SQLite format 3\0", 16);
}

} // namespace

DbError::DbError(const QString &message, const QString &driverText)
    : std::runtime_error((driverText.isEmpty() ? message : message + QStringLiteral(": ") + driverText).toStdString()),
      m_message(message), m_driverText(driverText)
{
}

Database::Database(DbKind kind, const QString &connectionName)
    : m_kind(kind), m_connectionName(connectionName)
{
}

Database::~Database()
{
    {
        QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
        if (db.isValid()) {
            if (m_inTransaction)
                db.rollback();
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(m_connectionName);
}

std::unique_ptr<Database> Database::openEmbedded(const QString &path)
{
    const QFileInfo fi(path);
    if (!fi.exists() || !fi.isFile())
        throw DbError(QStringLiteral("数据库文件不存在：%1").arg(path));
    if (!looksLikeSqliteFile(path))
        throw DbError(QStringLiteral("文件不是数据库：%1").arg(path));
    std::unique_ptr<Database> d(new Database(DbKind::Embedded, nextConnectionName()));
    d->m_path = fi.absoluteFilePath();
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), d->m_connectionName);
    db.setDatabaseName(d->m_path);
    // Never let the driver create a file that vanished between the check and the open.
    db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READWRITE_NOCREATE;QSQLITE_BUSY_TIMEOUT=10000"));
    d->openOrThrow();
    return d;
}

std::unique_ptr<Database> Database::createEmbedded(const QString &path)
{
    const QFileInfo fi(path);
    if (fi.exists())
        throw DbError(QStringLiteral("数据库文件已存在：%1").arg(path));
    std::unique_ptr<Database> d(new Database(DbKind::Embedded, nextConnectionName()));
    d->m_path = fi.absoluteFilePath();
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), d->m_connectionName);
    db.setDatabaseName(d->m_path);
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=10000"));
    d->openOrThrow();
    return d;
}

std::unique_ptr<Database> Database::openServer(const ServerParams &params)
{
    std::unique_ptr<Database> d(new Database(DbKind::Server, nextConnectionName()));
    d->m_server = params;
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), d->m_connectionName);
    db.setDatabaseName(params.database);
    if (!params.host.isEmpty())
        db.setHostName(params.host);
    if (params.port > 0)
        db.setPort(params.port);
    if (!params.user.isEmpty())
        db.setUserName(params.user);
    if (!params.password.isEmpty())
        db.setPassword(params.password);
    db.setConnectOptions(QStringLiteral("connect_timeout=%1").arg(qMax(1, params.connectTimeoutSeconds)));
    d->openOrThrow();
    return d;
}

void Database::openOrThrow()
{
    QSqlDatabase db = handle();
    if (!db.open()) {
        const QString t = errorText(db.lastError());
        m_lastDriverText = t;
        throw DbError(QStringLiteral("无法连接数据库"), t);
    }
    if (m_kind == DbKind::Embedded) {
        // A file with a valid header can still be damaged: reading the schema proves it opens.
        QSqlQuery q(db);
        if (!q.exec(QStringLiteral("PRAGMA schema_version"))) {
            const QString t = errorText(q.lastError());
            db.close();
            m_lastDriverText = t;
            throw DbError(QStringLiteral("文件不是数据库：%1").arg(m_path), t);
        }
        q.exec(QStringLiteral("PRAGMA foreign_keys=OFF"));
    } else {
        QSqlQuery q(db);
        q.exec(QStringLiteral("SET client_encoding TO 'UTF8'"));
        q.exec(QStringLiteral("SET datestyle TO ISO"));
    }
}

QSqlDatabase Database::handle() const
{
    return QSqlDatabase::database(m_connectionName, false);
}

bool Database::isOpen() const
{
    return handle().isOpen();
}

void Database::close()
{
    QSqlDatabase db = handle();
    if (m_inTransaction) {
        db.rollback();
        m_inTransaction = false;
    }
    db.close();
}

void Database::reopen()
{
    close();
    if (m_kind == DbKind::Embedded && !looksLikeSqliteFile(m_path))
        throw DbError(QStringLiteral("文件不是数据库：%1").arg(m_path));
    openOrThrow();
}

void Database::fail(const QString &what, const QString &driverText)
{
    m_lastDriverText = driverText;
    throw DbError(what, driverText);
}

QVariant Database::toDb(const QVariant &value) const
{
    if (!value.isValid() || value.isNull()) {
        // Keep the type of a typed null where the driver cares; a plain invalid value is NULL.
        return value.isValid() ? value : QVariant();
    }
    switch (value.typeId()) {
    case QMetaType::QDate:
        if (m_kind == DbKind::Embedded)
            return value.toDate().toString(QStringLiteral("yyyy-MM-dd"));
        return value;
    case QMetaType::QDateTime:
        if (m_kind == DbKind::Embedded)
            return value.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        return value;
    case QMetaType::Bool:
        return value.toBool() ? 1 : 0;
    default:
        return value;
    }
}

void Database::bindAll(QSqlQuery &q, const QVariantMap &params) const
{
    for (auto it = params.cbegin(); it != params.cend(); ++it) {
        const QString name = it.key().startsWith(QLatin1Char(':')) ? it.key() : QLatin1Char(':') + it.key();
        q.bindValue(name, toDb(it.value()));
    }
}

void Database::bindAll(QSqlQuery &q, const QVariantList &params) const
{
    for (int i = 0; i < params.size(); ++i)
        q.bindValue(i, toDb(params.at(i)));
}

void Database::execPrepared(QSqlQuery &q, const QString &sql)
{
    if (!q.exec())
        fail(QStringLiteral("执行数据库语句失败"), errorText(q.lastError()) + QStringLiteral("\n") + sql.left(500));
}

QSqlQuery Database::exec(const QString &sql, const QVariantMap &params)
{
    QSqlQuery q(handle());
    q.setForwardOnly(true);
    // PostgreSQL prepares no DDL: a statement without values runs directly.
    if (params.isEmpty()) {
        if (!q.exec(sql))
            fail(QStringLiteral("执行数据库语句失败"), errorText(q.lastError()) + QStringLiteral("\n") + sql.left(500));
        return q;
    }
    if (!q.prepare(sql))
        fail(QStringLiteral("执行数据库语句失败"), errorText(q.lastError()) + QStringLiteral("\n") + sql.left(500));
    bindAll(q, params);
    execPrepared(q, sql);
    return q;
}

QSqlQuery Database::exec(const QString &sql, const QVariantList &params)
{
    if (params.isEmpty())
        return exec(sql, QVariantMap());
    QSqlQuery q(handle());
    q.setForwardOnly(true);
    if (!q.prepare(sql))
        fail(QStringLiteral("执行数据库语句失败"), errorText(q.lastError()) + QStringLiteral("\n") + sql.left(500));
    bindAll(q, params);
    execPrepared(q, sql);
    return q;
}

int Database::execute(const QString &sql, const QVariantMap &params)
{
    QSqlQuery q = exec(sql, params);
    return q.numRowsAffected();
}

int Database::execute(const QString &sql, const QVariantList &params)
{
    QSqlQuery q = exec(sql, params);
    return q.numRowsAffected();
}

QVariant Database::scalar(const QString &sql, const QVariantMap &params)
{
    QSqlQuery q = exec(sql, params);
    return q.next() ? q.value(0) : QVariant();
}

QVariant Database::scalar(const QString &sql, const QVariantList &params)
{
    QSqlQuery q = exec(sql, params);
    return q.next() ? q.value(0) : QVariant();
}

QVariant Database::insertReturning(const QString &insertSql, const QVariantMap &params, const QString &keyField)
{
    QSqlQuery q = exec(insertSql + QStringLiteral(" RETURNING ") + keyField, params);
    if (!q.next())
        fail(QStringLiteral("插入记录后未返回主键"), insertSql.left(500));
    return q.value(0);
}

QSqlQuery Database::prepare(const QString &sql)
{
    QSqlQuery q(handle());
    q.setForwardOnly(true);
    if (!q.prepare(sql))
        fail(QStringLiteral("执行数据库语句失败"), errorText(q.lastError()) + QStringLiteral("\n") + sql.left(500));
    return q;
}

void Database::run(QSqlQuery &query, const QVariantList &values)
{
    bindAll(query, values);
    execPrepared(query, query.lastQuery());
}

void Database::begin()
{
    if (m_inTransaction)
        throw DbError(QStringLiteral("事务已经开始"));
    if (!handle().transaction())
        fail(QStringLiteral("无法开始事务"), errorText(handle().lastError()));
    m_inTransaction = true;
    ++m_transactionSerial;
}

void Database::commit()
{
    if (!m_inTransaction)
        throw DbError(QStringLiteral("没有进行中的事务"));
    if (!handle().commit()) {
        const QString t = errorText(handle().lastError());
        handle().rollback();
        m_inTransaction = false;
        fail(QStringLiteral("提交事务失败"), t);
    }
    m_inTransaction = false;
    m_lastCommittedSerial = m_transactionSerial;
}

void Database::rollback()
{
    if (!m_inTransaction)
        return;
    handle().rollback();
    m_inTransaction = false;
}

QStringList Database::tables() const
{
    return handle().tables(QSql::Tables);
}

QStringList Database::columns(const QString &table) const
{
    QStringList out;
    QString name = table;
    for (const QString &t : tables()) {
        if (t.compare(table, Qt::CaseInsensitive) == 0) {
            name = t;
            break;
        }
    }
    const QSqlRecord rec = handle().record(name);
    for (int i = 0; i < rec.count(); ++i)
        out << rec.fieldName(i);
    return out;
}

bool Database::hasTable(const QString &table) const
{
    for (const QString &t : tables())
        if (t.compare(table, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}
