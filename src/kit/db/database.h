#pragma once

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <memory>
#include <stdexcept>

// Which database engine a connection runs on: the embedded SQLite file or a PostgreSQL server.
enum class DbKind { Embedded, Server };

// A failed database operation. what() holds UTF-8 of message(); driverText() is the driver's
// own explanation, shown to the operator where the windows ask for it.
class DbError : public std::runtime_error {
public:
    explicit DbError(const QString &message, const QString &driverText = {});
    QString message() const { return m_message; }
    QString driverText() const { return m_driverText; }

    // A value that one field refuses (its type, range, length, a day that does not exist). The
    // message names the field by `caption`; `pattern` holds "%1" where the caption goes (and
    // nothing else is taken for a place-holder).
    static DbError fieldRefusal(const QString &field, const QString &caption, const QString &pattern,
                                const QString &driverText = {});
    // The refused field: a dataset's field name, or "table.column" of a statement; empty for
    // every other failure.
    QString field() const { return m_field; }
    // The same failure with the field named by `caption` (the caption under which the operator
    // typed the value) when it is a refusal of `field` (ignoring case); other failures, and an
    // empty caption, come back as they are.
    DbError namingField(const QString &field, const QString &caption) const;

    // The server connection was lost and could not be opened again: the message says so in
    // Chinese, followed by the server's own words (driverText()).
    static DbError connectionLost(const QString &driverText);
    bool isConnectionLost() const { return m_connectionLost; }
    // A save refused for a reason of the data, found inside its transaction (a staff number
    // another staff member has, a department or staff member another clerk deleted): not an
    // update conflict. `reason` names what it concerns and shows below the window's own text.
    static DbError saveRefusal(const QString &reason);
    bool isSaveRefusal() const { return m_saveRefusal; }
    // What a window shows when its save failed: its own text, and below it, when the connection
    // was lost or the save was refused, this message (the clerk must know that nothing reached
    // the server, or why).
    QString saveFailureText(const QString &windowText) const;

private:
    QString m_message;
    QString m_driverText;
    QString m_field;
    QString m_pattern;
    bool m_connectionLost = false;
    bool m_saveRefusal = false;
};

// How to reach a PostgreSQL database. Every value is handed to the driver as its own connection
// parameter; none is ever pasted into a connection string or into SQL.
struct ServerParams {
    QString host;          // name or address; a path starting with '/' is a socket folder; empty: the default socket
    int port = 0;          // 0: the server's default
    QString database;
    QString user;          // empty: the operating-system login (peer authentication)
    QString password;
    int connectTimeoutSeconds = 15;
};

// One open connection. Values go in as bound parameters only: ":name" placeholders with a
// QVariantMap (a key may carry the colon or not; names match ignoring case, as identifiers do),
// or "?" with a QVariantList (which also serves named placeholders: each name, in the order it
// first stands, takes the next value). A placeholder without a value, a value without a placeholder, or a
// count of "?" that differs from the values is a DbError naming it. Text in quotes, comments
// and PostgreSQL's "::type" casts hold no placeholders.
//
// Dates are bound as QDate. A QDateTime is a day too: PostgreSQL reads a parameter written to or
// compared with a DATE column as a date (the time of day dropped), and SQLite (dates as text
// 'YYYY-MM-DD') gets the day's text, so a range over a DATE column finds the same days on both
// engines, first and last included. The schema has no date-time columns; a time of day that must
// be kept goes in as text. A text too long for its column fails on both engines with a field
// refusal (DbError::field() "table.column") whose message names the column by its caption
// (captionHint). Identifiers are never quoted, so PostgreSQL folds them to lower case:
// look fields up by name ignoring case.
//
// A server connection found broken (a restarted server) is opened again by the next statement
// or begin() outside a transaction, which then goes on; a failure reports the database's own
// words, never the statement.
class Database {
public:
    ~Database();
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    // Opens an existing SQLite file. A missing file, or one that is not a database, throws;
    // no file is ever created here. A statement waits up to `busyTimeoutMs` for a lock that
    // another connection holds.
    static std::unique_ptr<Database> openEmbedded(const QString &path, int busyTimeoutMs = 10000);
    // Creates a new, empty SQLite file (the schema's creation step fills it). Throws when the file exists.
    static std::unique_ptr<Database> createEmbedded(const QString &path);
    // Opens a PostgreSQL database.
    static std::unique_ptr<Database> openServer(const ServerParams &params);

    DbKind kind() const { return m_kind; }
    bool isServer() const { return m_kind == DbKind::Server; }
    QSqlDatabase handle() const;
    QString connectionName() const { return m_connectionName; }
    QString embeddedPath() const { return m_path; }           // empty for a server
    const ServerParams &serverParams() const { return m_server; }
    bool isOpen() const;
    void close();
    void reopen();   // throws DbError

    // Runs one statement and returns the active query (positioned before the first row).
    QSqlQuery exec(const QString &sql, const QVariantMap &params = {});
    QSqlQuery exec(const QString &sql, const QVariantList &params);
    // Runs one statement and returns the number of rows it changed.
    int execute(const QString &sql, const QVariantMap &params = {});
    int execute(const QString &sql, const QVariantList &params);
    // First column of the first row; an invalid QVariant when there is no row.
    QVariant scalar(const QString &sql, const QVariantMap &params = {});
    QVariant scalar(const QString &sql, const QVariantList &params);
    // Runs an INSERT with " RETURNING <keyField>" appended and returns the generated key.
    QVariant insertReturning(const QString &insertSql, const QVariantMap &params, const QString &keyField);

    // A prepared statement for loops: prepare once, then bind and run per row (throws DbError).
    QSqlQuery prepare(const QString &sql);
    void run(QSqlQuery &query, const QVariantList &values);

    // Transactions. begin() while one is open throws.
    void begin();
    void commit();
    void rollback();   // never throws
    bool inTransaction() const { return m_inTransaction; }
    // Serial of the transaction begun last (0: none yet), and of the last one that committed.
    // A cache that sent its rows in transaction N may accept them only once N has committed.
    quint64 transactionSerial() const { return m_transactionSerial; }
    quint64 lastCommittedSerial() const { return m_lastCommittedSerial; }

    // The form in which a value is bound on this engine (dates, date-times, booleans).
    QVariant toDb(const QVariant &value) const;

    // Table and column names as the engine reports them (PostgreSQL: lower case).
    QStringList tables() const;
    QStringList columns(const QString &table) const;
    bool hasTable(const QString &table) const;   // ignores case

    // Stamps for the error texts: the driver's text of the last failure of this connection.
    QString lastDriverText() const { return m_lastDriverText; }

private:
    Database(DbKind kind, const QString &connectionName);
    void openOrThrow();
    [[noreturn]] void fail(const QString &what, const QString &driverText);
    void bindAll(QSqlQuery &q, const QVariantList &params) const;
    QSqlQuery execBound(const QString &sql, const QVariantList &values);
    [[noreturn]] void failStatement(const QSqlError &error, const QString &sql, const QVariantList &values);
    // After a failed statement outside a transaction on a server: true when the connection was
    // found broken and has been opened again (the caller then runs its statement once more);
    // false when it is alive. Throws DbError with the server's own words when it stays away.
    bool reconnectIfLost();

    DbKind m_kind;
    QString m_connectionName;
    QString m_path;
    ServerParams m_server;
    bool m_inTransaction = false;
    quint64 m_transactionSerial = 0;
    quint64 m_lastCommittedSerial = 0;
    QString m_lastDriverText;
};

// Rolls back on scope exit unless commit() was called.
class Transaction {
public:
    explicit Transaction(Database &db) : m_db(db) { m_db.begin(); }
    ~Transaction() { if (!m_done) m_db.rollback(); }
    void commit() { m_db.commit(); m_done = true; }
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

private:
    Database &m_db;
    bool m_done = false;
};
