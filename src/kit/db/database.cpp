#include "database.h"

#include "cell_values.h"
#include "type_hints.h"

#include <QAtomicInteger>
#include <QDate>
#include <QDateTime>
#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlRecord>
#include <QHash>
#include <QSet>
#include <QRegularExpression>
#include <QTime>

#include <sqlite3.h>

namespace {

QString nextConnectionName()
{
    static QAtomicInteger<quint64> counter;
    return QStringLiteral("quendrel-%1").arg(counter.fetchAndAddRelaxed(1) + 1);
}

// The database's own explanation, as the operator is shown it. libpq continues a message on
// tab-indented lines ("\tThis probably means the server terminated abnormally ..."); those go.
// Qt's own words ("QPSQL: Unable to create query") only when the database said nothing.
QString errorText(const QSqlError &e)
{
    QStringList lines;
    const QStringList raw = e.databaseText().split(QLatin1Char('\n'));
    for (const QString &line : raw) {
        if (line.startsWith(QLatin1Char('\t')) || line.trimmed().isEmpty())
            continue;
        lines << line.trimmed();
    }
    QString t = lines.join(QLatin1Char('\n'));
    if (t.isEmpty())
        t = e.driverText().trimmed();
    return t;
}

// SQLite counts every allocation under one process-wide lock unless told otherwise before its
// first connection, which makes connections on several threads (SideBySideReads) wait for each
// other at every row. Nothing here reads those counts. The Qt driver uses the same library.
void configureSqlite()
{
    static const bool configured = [] {
        sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);   // refused (harmless) once SQLite is in use
        return true;
    }();
    Q_UNUSED(configured);
}

// A statement with its named placeholders (":name") turned into "?", in the order they stand.
struct Placeholders {
    QString sql;
    QStringList names;     // as written, without the colon
    int positional = 0;    // "?" written in the statement itself
};

// Reads the statement as the engines do: text in single quotes, quoted identifiers and comments
// hold no placeholders, nor does PostgreSQL's "::type" cast.
Placeholders scanPlaceholders(const QString &sql)
{
    Placeholders out;
    const qsizetype n = sql.size();
    out.sql.reserve(n);
    qsizetype i = 0;
    const auto copyUntil = [&](qsizetype end) {
        out.sql += QStringView(sql).mid(i, end - i);
        i = end;
    };
    const auto isNameChar = [](QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_'); };
    while (i < n) {
        const QChar c = sql.at(i);
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            // A doubled quote inside is part of the text; the next quote ends it.
            qsizetype j = i + 1;
            while (j < n && sql.at(j) != c)
                ++j;
            copyUntil(qMin(j + 1, n));
        } else if (c == QLatin1Char('-') && i + 1 < n && sql.at(i + 1) == QLatin1Char('-')) {
            const qsizetype j = sql.indexOf(QLatin1Char('\n'), i);
            copyUntil(j < 0 ? n : j);
        } else if (c == QLatin1Char('/') && i + 1 < n && sql.at(i + 1) == QLatin1Char('*')) {
            const qsizetype j = sql.indexOf(QLatin1String("*/"), i + 2);
            copyUntil(j < 0 ? n : j + 2);
        } else if (c == QLatin1Char(':') && i + 1 < n && sql.at(i + 1) == QLatin1Char(':')) {
            copyUntil(i + 2);
        } else if (c == QLatin1Char(':') && i + 1 < n && (sql.at(i + 1).isLetter() || sql.at(i + 1) == QLatin1Char('_'))) {
            qsizetype j = i + 1;
            while (j < n && isNameChar(sql.at(j)))
                ++j;
            out.names << sql.mid(i + 1, j - i - 1);
            out.sql += QLatin1Char('?');
            i = j;
        } else if (isNameChar(c)) {
            // A whole word at once, so that "a:b" inside a word is never split oddly.
            qsizetype j = i + 1;
            while (j < n && isNameChar(sql.at(j)))
                ++j;
            copyUntil(j);
        } else {
            if (c == QLatin1Char('?'))
                ++out.positional;
            out.sql += c;
            ++i;
        }
    }
    return out;
}

// The column each bound value of an INSERT ... VALUES or UPDATE ... SET goes into, where the value
// stands there on its own ("?"), as "table.column" by value position; empty for other statements.
QHash<int, QString> targetColumns(const QString &sql)
{
    static const QRegularExpression insert(QStringLiteral("^\\s*INSERT\\s+INTO\\s+(\\w+)\\s*\\(([^)]*)\\)\\s*VALUES\\s*\\("),
                                           QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression update(QStringLiteral("^\\s*UPDATE\\s+(\\w+)\\s+SET\\s+"),
                                           QRegularExpression::CaseInsensitiveOption);
    QHash<int, QString> out;
    QString table;
    QStringList columns;
    qsizetype at = 0;
    const bool isInsert = [&] {
        const QRegularExpressionMatch m = insert.match(sql);
        if (m.hasMatch()) {
            table = m.captured(1);
            for (const QString &c : m.captured(2).split(QLatin1Char(',')))
                columns << c.trimmed();
            at = m.capturedEnd();
            return true;
        }
        return false;
    }();
    if (!isInsert) {
        const QRegularExpressionMatch m = update.match(sql);
        if (!m.hasMatch())
            return out;
        table = m.captured(1);
        at = m.capturedEnd();
    }
    // Walks the value list (INSERT) or the assignments (UPDATE) item by item.
    int marks = 0;
    for (int item = 0; at < sql.size(); ++item) {
        int depth = 0;
        qsizetype end = at;
        int itemMarks = 0;
        bool last = false;
        for (; end < sql.size(); ++end) {
            const QChar c = sql.at(end);
            if (c == QLatin1Char('\'')) {
                const qsizetype close = sql.indexOf(QLatin1Char('\''), end + 1);
                end = close < 0 ? sql.size() - 1 : close;
            } else if (c == QLatin1Char('?')) {
                ++itemMarks;
            } else if (c == QLatin1Char('(')) {
                ++depth;
            } else if (c == QLatin1Char(')') && depth > 0) {
                --depth;
            } else if (depth == 0 && (c == QLatin1Char(',') || (isInsert && c == QLatin1Char(')'))
                                      || (!isInsert && sql.mid(end, 6).compare(QLatin1String("WHERE "), Qt::CaseInsensitive) == 0))) {
                last = c != QLatin1Char(',');
                break;
            }
        }
        const QString text = sql.mid(at, end - at).trimmed();
        if (isInsert) {
            if (text == QLatin1String("?") && item < columns.size())
                out.insert(marks, table + QLatin1Char('.') + columns.at(item));
        } else {
            const qsizetype eq = text.indexOf(QLatin1Char('='));
            if (eq > 0 && text.mid(eq + 1).trimmed() == QLatin1String("?"))
                out.insert(marks, table + QLatin1Char('.') + text.left(eq).trimmed());
        }
        marks += itemMarks;
        at = end + 1;
        if (last)
            break;
    }
    return out;
}

} // namespace

DbError::DbError(const QString &message, const QString &driverText)
    : std::runtime_error((driverText.isEmpty() ? message : message + QStringLiteral(": ") + driverText).toStdString()),
      m_message(message), m_driverText(driverText)
{
}

namespace {

QString withCaption(const QString &pattern, const QString &caption)
{
    // Not QString::arg: a typed value in the pattern may itself hold "%1".
    QString out = pattern;
    const qsizetype at = out.indexOf(QLatin1String("%1"));
    if (at >= 0)
        out.replace(at, 2, caption);
    return out;
}

} // namespace

DbError DbError::fieldRefusal(const QString &field, const QString &caption, const QString &pattern, const QString &driverText)
{
    DbError e(withCaption(pattern, caption), driverText);
    e.m_field = field;
    e.m_pattern = pattern;
    return e;
}

DbError DbError::connectionLost(const QString &driverText)
{
    DbError e(driverText.isEmpty() ? QStringLiteral("与数据库服务器的连接已断开！")
                                   : QStringLiteral("与数据库服务器的连接已断开！\n") + driverText,
              driverText);
    e.m_connectionLost = true;
    return e;
}

DbError DbError::saveRefusal(const QString &reason)
{
    DbError e(reason);
    e.m_saveRefusal = true;
    return e;
}

QString DbError::saveFailureText(const QString &windowText) const
{
    return m_connectionLost || m_saveRefusal ? windowText + QLatin1Char('\n') + m_message : windowText;
}

DbError DbError::namingField(const QString &field, const QString &caption) const
{
    if (m_field.isEmpty() || caption.isEmpty() || m_field.compare(field, Qt::CaseInsensitive) != 0)
        return *this;
    return fieldRefusal(m_field, caption, m_pattern, m_driverText);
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

std::unique_ptr<Database> Database::openEmbedded(const QString &path, int busyTimeoutMs)
{
    const QFileInfo fi(path);
    if (!fi.exists() || !fi.isFile())
        throw DbError(QStringLiteral("数据库文件不存在：%1").arg(path));
    // The file is never opened here with a descriptor of our own: closing it would drop every
    // POSIX lock the process holds on the file, those of SQLite's open connections included.
    // SQLite's own open refuses a file that is not a database; an empty file it would take for
    // a new one.
    if (fi.size() == 0)
        throw DbError(QStringLiteral("文件不是数据库：%1").arg(path));
    configureSqlite();
    std::unique_ptr<Database> d(new Database(DbKind::Embedded, nextConnectionName()));
    d->m_path = fi.absoluteFilePath();
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), d->m_connectionName);
    db.setDatabaseName(d->m_path);
    // Never let the driver create a file that vanished between the check and the open.
    db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READWRITE_NOCREATE;QSQLITE_BUSY_TIMEOUT=%1").arg(qMax(0, busyTimeoutMs)));
    d->openOrThrow();
    return d;
}

std::unique_ptr<Database> Database::createEmbedded(const QString &path)
{
    const QFileInfo fi(path);
    if (fi.exists())
        throw DbError(QStringLiteral("数据库文件已存在：%1").arg(path));
    configureSqlite();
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
    if (m_kind == DbKind::Embedded && QFileInfo(m_path).size() == 0)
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
        // The schema's day columns are DATE, and PostgreSQL reads a parameter written to or
        // compared with one as a date, dropping the time of day. SQLite compares texts: bound as
        // its day, a date-time matches the same rows ('2024-01-01 00:00:00' would sort after
        // the day '2024-01-01' and miss a range's first day) and stores a date.
        if (m_kind == DbKind::Embedded)
            return value.toDateTime().date().toString(QStringLiteral("yyyy-MM-dd"));
        return value;
    case QMetaType::Bool:
        return value.toBool() ? 1 : 0;
    default:
        return value;
    }
}

void Database::bindAll(QSqlQuery &q, const QVariantList &params) const
{
    for (int i = 0; i < params.size(); ++i)
        q.bindValue(i, toDb(params.at(i)));
}

void Database::failStatement(const QSqlError &error, const QString &sql, const QVariantList &values)
{
    // The operator sees the database's words, never the statement.
    const QString driverText = errorText(error);
    // A text too long for its column (PostgreSQL: varchar(n); SQLite: the length check the
    // schema declares, named after the column) is told by the field's name on both engines.
    QString field;
    int size = 0;
    const bool tooLong = error.nativeErrorCode() == QLatin1String("22001");
    static const QRegularExpression sqliteCheck(QStringLiteral("CHECK constraint failed: (\\w+)\\.(\\w+)"));
    const QRegularExpressionMatch check = m_kind == DbKind::Embedded ? sqliteCheck.match(errorText(error))
                                                                      : QRegularExpressionMatch();
    if (tooLong || check.hasMatch()) {
        const QHash<int, QString> columns = targetColumns(sql);
        for (auto it = columns.cbegin(); it != columns.cend() && field.isEmpty(); ++it) {
            const QVariant &v = values.value(it.key());
            if (v.typeId() != QMetaType::QString)
                continue;
            const int limit = sizeHint(it.value().section(QLatin1Char('.'), 0, 0), it.value().section(QLatin1Char('.'), 1));
            if (limit > 0 && characterCount(v.toString()) > limit) {
                field = it.value();
                size = limit;
            }
        }
        if (field.isEmpty() && check.hasMatch()) {
            field = check.captured(1) + QLatin1Char('.') + check.captured(2);
            size = sizeHint(check.captured(1), check.captured(2));
        }
    }
    if (!field.isEmpty()) {
        // Named by the caption the clerks know; a dataset that sent the value names it by its
        // own (DataSet::applyUpdates).
        QString caption = captionHint(field.section(QLatin1Char('.'), 0, 0), field.section(QLatin1Char('.'), 1));
        if (caption.isEmpty())
            caption = field.section(QLatin1Char('.'), 1);
        const QString pattern = size > 0 ? QStringLiteral("字段“%1”最多") + QString::number(size) + QStringLiteral("个字符")
                                         : QStringLiteral("字段“%1”的值不符合要求");
        m_lastDriverText = driverText;
        throw DbError::fieldRefusal(field, caption, pattern, driverText);
    }
    fail(driverText.isEmpty() ? QStringLiteral("执行数据库语句失败") : driverText, driverText);
}

QSqlQuery Database::execBound(const QString &sql, const QVariantList &values)
{
    for (bool retried = false;; retried = true) {
        QSqlQuery q(handle());
        q.setForwardOnly(true);
        // PostgreSQL prepares no DDL: a statement without values runs directly.
        bool ok;
        if (values.isEmpty()) {
            ok = q.exec(sql);
        } else {
            ok = q.prepare(sql);
            if (ok) {
                bindAll(q, values);
                ok = q.exec();
            }
        }
        if (ok)
            return q;
        const QSqlError error = q.lastError();
        if (!retried && reconnectIfLost())
            continue;
        failStatement(error, sql, values);
    }
}

bool Database::reconnectIfLost()
{
    // Only a server connection breaks this way (a restarted server, a dropped network). Inside
    // a transaction its work is gone with the connection: that failure must reach the caller,
    // whose rollback leaves every change pending; the next action outside it reconnects.
    if (m_kind != DbKind::Server || m_inTransaction)
        return false;
    {
        QSqlQuery probe(handle());
        if (handle().isOpen() && probe.exec(QStringLiteral("SELECT 1")))
            return false;   // the connection is alive: the statement itself failed
    }
    handle().close();
    try {
        openOrThrow();
    } catch (const DbError &e) {
        // The server is still away: say so, with its own words.
        m_lastDriverText = e.driverText();
        throw DbError::connectionLost(e.driverText());
    }
    return true;
}

QSqlQuery Database::exec(const QString &sql, const QVariantMap &params)
{
    const Placeholders p = scanPlaceholders(sql);
    if (p.positional > 0)
        fail(QStringLiteral("语句中的参数“?”没有值"), sql.left(500));
    // Names match ignoring case, as identifiers do; a value given twice that way is ambiguous.
    QHash<QString, QString> keyOf;   // lower-case name -> the key as given
    for (auto it = params.cbegin(); it != params.cend(); ++it) {
        const QString name = it.key().startsWith(QLatin1Char(':')) ? it.key().mid(1) : it.key();
        if (keyOf.contains(name.toLower()))
            fail(QStringLiteral("参数“:%1”的值给了两次").arg(name), sql.left(500));
        keyOf.insert(name.toLower(), it.key());
    }
    QVariantList values;
    values.reserve(p.names.size());
    QSet<QString> used;
    for (const QString &name : p.names) {
        const auto key = keyOf.constFind(name.toLower());
        if (key == keyOf.constEnd())
            fail(QStringLiteral("参数“:%1”没有值").arg(name), sql.left(500));
        values << params.value(*key);
        used.insert(key.key());
    }
    for (auto it = keyOf.cbegin(); it != keyOf.cend(); ++it) {
        if (!used.contains(it.key())) {
            const QString name = it.value().startsWith(QLatin1Char(':')) ? it.value().mid(1) : it.value();
            fail(QStringLiteral("参数“:%1”在语句中没有对应的位置").arg(name), sql.left(500));
        }
    }
    return execBound(p.sql, values);
}

QSqlQuery Database::exec(const QString &sql, const QVariantList &params)
{
    const Placeholders p = scanPlaceholders(sql);
    if (!p.names.isEmpty()) {
        if (p.positional > 0)
            fail(QStringLiteral("语句中的参数“?”没有值"), sql.left(500));
        // Values by position for named placeholders: each name, in the order it first stands,
        // takes the next value.
        QVariantMap byName;
        QSet<QString> seen;
        for (const QString &name : p.names) {
            if (seen.contains(name.toLower()))
                continue;
            seen.insert(name.toLower());
            if (byName.size() < params.size())
                byName.insert(name, params.at(byName.size()));
        }
        if (seen.size() != params.size())
            fail(QStringLiteral("语句有%1个参数，却给了%2个值").arg(seen.size()).arg(params.size()), sql.left(500));
        return exec(sql, byName);
    }
    if (p.positional != params.size())
        fail(QStringLiteral("语句有%1个参数“?”，却给了%2个值").arg(p.positional).arg(params.size()), sql.left(500));
    return execBound(sql, params);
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
    for (bool retried = false;; retried = true) {
        QSqlQuery q(handle());
        q.setForwardOnly(true);
        if (q.prepare(sql))
            return q;
        const QString t = errorText(q.lastError());
        if (!retried && reconnectIfLost())
            continue;
        fail(t.isEmpty() ? QStringLiteral("执行数据库语句失败") : t, t);
    }
}

void Database::run(QSqlQuery &query, const QVariantList &values)
{
    bindAll(query, values);
    if (!query.exec())
        failStatement(query.lastError(), query.lastQuery(), values);
}

void Database::begin()
{
    if (m_inTransaction)
        throw DbError(QStringLiteral("事务已经开始"));
    if (!handle().transaction()) {
        const QString t = errorText(handle().lastError());
        if (!reconnectIfLost() || !handle().transaction())
            fail(QStringLiteral("无法开始事务"), t.isEmpty() ? errorText(handle().lastError()) : t);
    }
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
