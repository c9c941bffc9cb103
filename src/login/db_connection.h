#pragma once

#include "database.h"

#include <QString>

#include <functional>
#include <memory>

class QWidget;

// The keys of DbConfig.ini, as the link-settings dialog writes them. The password is kept here
// in plain text; the file holds its stored-password text.
struct DbConfig {
    QString dataBaseType = QStringLiteral("SQLServer");
    QString connDbType = QStringLiteral("1");
    QString connTimeOut = QStringLiteral("30");
    QString dataBaseName;
    QString userId;
    QString password;
    QString dataSource;

    static DbConfig read(const QString &path);
    // The caption of the first setting whose text the file cannot hold (a character without a
    // GBK code, a line break); empty when every one can be stored.
    QString unstorableField() const;
    // Writes every key in one replacement of the file, or nothing at all (false). Creates the
    // file when it is missing.
    bool write(const QString &path) const;
};

// The server connection parameters for a DbConfig.ini entry. Kind "1": user and password,
// over the local socket when no server is named; "2": user and password over TCP; "3": the
// operating-system login (no user, no password); any other kind is taken as "1". The server
// may be "host", "host:port" or "host,port", and a socket folder likewise ("folder:port",
// "folder,port").
ServerParams BuildConnStr(const QString &server, const QString &database, const QString &user,
                          const QString &password, const QString &kind);

// The text a connection failure shows the operator: the driver's own words where there are any.
QString FailureText(const DbError &e);

// Connection time-out of DbConfig.ini: the integer value, or an error text when it is none.
bool ParseConnTimeOut(const QString &text, int *seconds, QString *error);

// Opens Quendrel.db in the program folder. On failure shows "连接桌面数据库失败！系统将退出！"
// and returns null: the program then ends. A missing file is never created.
std::unique_ptr<Database> OpenEmbeddedDb();

// Opens the server database that DbConfig.ini describes. Kind "3" with the database missing
// asks whether to create it (naming the database and the server); Yes creates it with the
// schema and the delivered rows. Any other failure asks whether to change
// the settings; Yes opens the link-settings dialog (owned by `owner`) and tries again with what
// it saved. No, or cancelling the dialog, returns null: the program then ends.
std::unique_ptr<Database> ConnectServerDb(QWidget *owner);

// Asked before a missing database is created: true creates it.
using ConfirmCreate = std::function<bool(const QString &database, const QString &server)>;

// One attempt with the given settings (the dialog's link test uses it too). Kind "3" with the
// database missing creates it when `confirmCreate` agrees; without one it fails, saying that
// the database does not exist on the server. A database without this system's tables is
// refused. Throws DbError.
std::unique_ptr<Database> OpenServerDb(const DbConfig &config, const ConfirmCreate &confirmCreate = {});

// The organisation name, system parameter 90; empty when it cannot be read.
QString ReadOrgName(Database &db);
