#include "db_connection.h"

#include "common.h"
#include "frm_db_link_set.h"
#include "program_folder.h"
#include "clock.h"
#include "file_dialogs.h"
#include "prompter.h"
#include "ui_services.h"
#include "schema.h"

#include <QFileInfo>
#include <QSqlQuery>

DbConfig DbConfig::read(const QString &path)
{
    IniFile ini(path);
    DbConfig c;
    c.dataBaseType = ini.readString(QStringLiteral("DataBaseType"), QStringLiteral("DataBaseType"), QStringLiteral("SQLServer"));
    c.connDbType = ini.readString(QStringLiteral("ConnDB"), QStringLiteral("ConnDBType"), QStringLiteral("1"));
    c.connTimeOut = ini.readString(QStringLiteral("ConnDB"), QStringLiteral("ConnTimeOut"), QStringLiteral("30"));
    c.dataBaseName = ini.readString(QStringLiteral("DataBase"), QStringLiteral("DataBaseName"));
    c.userId = ini.readString(QStringLiteral("DataBase"), QStringLiteral("User ID"));
    c.password = DecryptPass(ini.readString(QStringLiteral("DataBase"), QStringLiteral("Password")));
    c.dataSource = ini.readString(QStringLiteral("DataBase"), QStringLiteral("DataSource"));
    return c;
}

bool DbConfig::write(const QString &path) const
{
    IniFile ini(path);
    if (!ini.exists() && !ini.create())
        return false;
    return ini.writeString(QStringLiteral("DataBaseType"), QStringLiteral("DataBaseType"), dataBaseType)
        && ini.writeString(QStringLiteral("ConnDB"), QStringLiteral("ConnDBType"), connDbType)
        && ini.writeString(QStringLiteral("ConnDB"), QStringLiteral("ConnTimeOut"), connTimeOut)
        && ini.writeString(QStringLiteral("DataBase"), QStringLiteral("DataBaseName"), dataBaseName)
        && ini.writeString(QStringLiteral("DataBase"), QStringLiteral("User ID"), userId)
        && ini.writeString(QStringLiteral("DataBase"), QStringLiteral("Password"), EncryptPass(password))
        && ini.writeString(QStringLiteral("DataBase"), QStringLiteral("DataSource"), dataSource);
}

ServerParams BuildConnStr(const QString &server, const QString &database, const QString &user,
                          const QString &password, const QString &kind)
{
    ServerParams p;
    p.database = database;
    QString host = server;
    // "host:port" and "host,port"; a socket folder ("/run/postgresql") keeps its colons-free path.
    const int sep = qMax(host.lastIndexOf(QLatin1Char(',')), host.startsWith(QLatin1Char('/')) ? -1 : host.lastIndexOf(QLatin1Char(':')));
    if (sep > 0) {
        bool ok = false;
        const int port = host.mid(sep + 1).trimmed().toInt(&ok);
        if (ok) {
            p.port = port;
            host = host.left(sep);
        }
    }
    p.host = host;
    if (kind == QLatin1String("3"))
        return p;   // the operating-system login: no user, no password
    p.user = user;
    p.password = password;
    if (kind == QLatin1String("2") && p.host.isEmpty())
        p.host = QStringLiteral("localhost");   // TCP needs a host; the socket is kind 1
    return p;
}

bool ParseConnTimeOut(const QString &text, int *seconds, QString *error)
{
    if (!IsIntStr(text)) {
        if (error)
            *error = QStringLiteral("“%1”不是有效的整数值。").arg(text);
        return false;
    }
    *seconds = StrToIntDef(text, 30);
    return true;
}

std::unique_ptr<Database> OpenEmbeddedDb()
{
    try {
        auto db = Database::openEmbedded(ProgramFile(QStringLiteral("Quendrel.db")));
        // Some other SQLite file under our name is no Quendrel database either.
        if (!db->hasTable(QStringLiteral("S_XTCS")))
            throw DbError(QStringLiteral("不是Quendrel数据库"));
        return db;
    } catch (const DbError &) {
        UiServices::prompter().info(QStringLiteral("连接桌面数据库失败！系统将退出！"));
        return nullptr;
    }
}

namespace {

bool serverDatabaseExists(Database &maintenance, const QString &name)
{
    return maintenance.scalar(QStringLiteral("SELECT 1 FROM pg_database WHERE datname = :name"),
                              QVariantMap{{QStringLiteral("name"), name}}).isValid();
}

// Creates a database on the server and fills it with the schema and the delivered rows.
std::unique_ptr<Database> createServerDatabase(const ServerParams &params)
{
    ServerParams maintenanceParams = params;
    maintenanceParams.database = QStringLiteral("postgres");
    {
        auto maintenance = Database::openServer(maintenanceParams);
        if (!serverDatabaseExists(*maintenance, params.database)) {
            // The server quotes the name itself, so it never stands unbound in the statement.
            const QString ddl = maintenance->scalar(QStringLiteral("SELECT format('CREATE DATABASE %I ENCODING %L TEMPLATE template0', :name, 'UTF8')"),
                                                    QVariantMap{{QStringLiteral("name"), params.database}}).toString();
            maintenance->execute(ddl);
        }
    }
    auto db = Database::openServer(params);
    if (!db->hasTable(QStringLiteral("S_XTCS"))) {
        CreateOptions options;
        options.demoData = false;
        CreateDatabaseContent(*db, options);
    }
    return db;
}

} // namespace

std::unique_ptr<Database> OpenServerDb(const DbConfig &config)
{
    int timeout = 30;
    QString error;
    if (!ParseConnTimeOut(config.connTimeOut, &timeout, &error))
        throw DbError(QStringLiteral("连接超时设置错误"), error);
    ServerParams params = BuildConnStr(config.dataSource, config.dataBaseName, config.userId, config.password, config.connDbType);
    params.connectTimeoutSeconds = timeout;
    try {
        return Database::openServer(params);
    } catch (const DbError &first) {
        if (config.connDbType != QLatin1String("3") || config.dataBaseName.isEmpty())
            throw;
        // Kind 3 with a missing database: make it, as the old program attached its files.
        ServerParams maintenanceParams = params;
        maintenanceParams.database = QStringLiteral("postgres");
        auto maintenance = Database::openServer(maintenanceParams);
        if (serverDatabaseExists(*maintenance, params.database))
            throw;
        maintenance.reset();
        return createServerDatabase(params);
    }
}

std::unique_ptr<Database> ConnectServerDb(QWidget *owner)
{
    const QString path = ProgramFile(QStringLiteral("DbConfig.ini"));
    for (;;) {
        QString failure;
        try {
            return OpenServerDb(DbConfig::read(path));
        } catch (const DbError &e) {
            failure = e.driverText().isEmpty() ? e.message() : e.driverText();
        }
        if (UiServices::prompter().askConnectionRetry(QStringLiteral("数据库连接错误！是否现在重新设置！\r") + failure) != Prompter::Answer::Yes)
            return nullptr;
        TFrmDBLinkSet dialog(owner);
        if (dialog.exec() != QDialog::Accepted)
            return nullptr;
    }
}

QString ReadOrgName(Database &db)
{
    const QVariant v = db.scalar(QStringLiteral("select CSSZ from S_XTCS where CSBH = 90"));
    return v.isValid() ? v.toString().trimmed() : QString();
}
