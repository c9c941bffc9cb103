#include "db_connection.h"

#include "common.h"
#include "frm_db_link_set.h"
#include "program_folder.h"
#include "prompter.h"
#include "schema.h"
#include "ui_services.h"

#include <QApplication>
#include <QWidget>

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

QString DbConfig::unstorableField() const
{
    const QList<QPair<QString, QString>> fields{
        {QStringLiteral("数据库类型"), dataBaseType}, {QStringLiteral("连接方式"), connDbType},
        {QStringLiteral("连接超时"), connTimeOut},    {QStringLiteral("数据库名"), dataBaseName},
        {QStringLiteral("服务器名"), dataSource},     {QStringLiteral("登录账户"), userId},
        {QStringLiteral("用户密码"), password}};
    for (const auto &[label, text] : fields) {
        // The password is stored enciphered, but from its GBK bytes all the same.
        if (!IniFile::canStore({QStringLiteral("DataBase"), QStringLiteral("Value"), text}))
            return label;
    }
    return {};
}

bool DbConfig::write(const QString &path) const
{
    if (!unstorableField().isEmpty())
        return false;
    return IniFile(path).writeStrings(
        {{QStringLiteral("DataBaseType"), QStringLiteral("DataBaseType"), dataBaseType},
         {QStringLiteral("ConnDB"), QStringLiteral("ConnDBType"), connDbType},
         {QStringLiteral("ConnDB"), QStringLiteral("ConnTimeOut"), connTimeOut},
         {QStringLiteral("DataBase"), QStringLiteral("DataBaseName"), dataBaseName},
         {QStringLiteral("DataBase"), QStringLiteral("User ID"), userId},
         {QStringLiteral("DataBase"), QStringLiteral("Password"), EncryptPass(password)},
         {QStringLiteral("DataBase"), QStringLiteral("DataSource"), dataSource}},
        true);
}

ServerParams BuildConnStr(const QString &server, const QString &database, const QString &user,
                          const QString &password, const QString &kind)
{
    ServerParams p;
    p.database = database;
    p.host = server;
    // The port follows a comma, or a colon: the single one of a host name, the last one of a
    // socket folder. A bare IPv6 address keeps its colons, and so does a folder whose last colon
    // is followed by no port number.
    qsizetype sep = server.lastIndexOf(QLatin1Char(','));
    if (sep < 0 && (server.startsWith(QLatin1Char('/')) || server.count(QLatin1Char(':')) == 1))
        sep = server.lastIndexOf(QLatin1Char(':'));
    if (sep > 0) {
        bool ok = false;
        const int port = server.mid(sep + 1).toInt(&ok);
        if (ok && port > 0 && port < 65536) {
            p.port = port;
            p.host = server.left(sep);
        }
    }
    if (kind == QLatin1String("3"))
        return p;
    p.user = user;
    p.password = password;
    if (kind == QLatin1String("2") && p.host.isEmpty())
        p.host = QStringLiteral("localhost");   // TCP needs a host; the local socket is kind 1
    return p;
}

QString FailureText(const DbError &e)
{
    return e.driverText().isEmpty() ? e.message() : e.driverText();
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

namespace {

// A question must not hide behind the start-up window.
void hideSplash()
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (w->windowType() == Qt::SplashScreen)
            w->hide();
    }
}

ServerParams maintenanceOf(const ServerParams &params)
{
    ServerParams m = params;
    m.database = QStringLiteral("postgres");
    return m;
}

bool serverDatabaseExists(Database &maintenance, const QString &name)
{
    return maintenance.scalar(QStringLiteral("select 1 from pg_database where datname = :name"),
                              QVariantMap{{QStringLiteral("name"), name}}).isValid();
}

// CREATE and DROP DATABASE take no parameters: the server itself quotes the bound name.
void runDatabaseDdl(Database &maintenance, const QString &pattern, const QString &name)
{
    const QString ddl = maintenance.scalar(QStringLiteral("select format(:pattern, cast(:name as text))"),
                                           QVariantMap{{QStringLiteral("pattern"), pattern},
                                                       {QStringLiteral("name"), name}}).toString();
    maintenance.execute(ddl);
}

void requireOwnTables(Database &db)
{
    if (!db.hasTable(QStringLiteral("S_XTCS")))
        throw DbError(QStringLiteral("数据库“%1”中没有本系统的数据表。").arg(db.serverParams().database));
}

QString serverLabel(const ServerParams &params)
{
    return params.host.isEmpty() ? QStringLiteral("本机") : params.host;
}

// Kind 3 with the database missing: the old program attached its files from DBFile; here the
// database is made on the server and filled with the schema and the delivered rows, once the
// operator has agreed (a mistyped name must not become a new, empty archive). Null when the
// database exists after all, or the operator declined: the first failure then stands.
std::unique_ptr<Database> createMissingDatabase(const ServerParams &params, const ConfirmCreate &confirmCreate)
{
    auto maintenance = Database::openServer(maintenanceOf(params));
    if (serverDatabaseExists(*maintenance, params.database))
        return nullptr;
    if (!confirmCreate)
        throw DbError(QStringLiteral("服务器“%1”上没有数据库“%2”。").arg(serverLabel(params), params.database));
    if (!confirmCreate(params.database, serverLabel(params)))
        return nullptr;
    runDatabaseDdl(*maintenance, QStringLiteral("CREATE DATABASE %I ENCODING 'UTF8' TEMPLATE template0"), params.database);
    try {
        auto db = Database::openServer(params);
        CreateOptions options;
        options.demoData = false;
        CreateDatabaseContent(*db, options);
        return db;
    } catch (const DbError &) {
        // An empty database of ours would only be refused at the next start: take it away.
        try {
            runDatabaseDdl(*maintenance, QStringLiteral("DROP DATABASE IF EXISTS %I WITH (FORCE)"), params.database);
        } catch (const DbError &) {
        }
        throw;
    }
}

} // namespace

std::unique_ptr<Database> OpenEmbeddedDb()
{
    try {
        auto db = Database::openEmbedded(ProgramFile(QStringLiteral("Quendrel.db")));
        // Some other SQLite file under our name is no Quendrel database either.
        if (!db->hasTable(QStringLiteral("S_XTCS")))
            throw DbError(QStringLiteral("不是本系统的数据库"));
        return db;
    } catch (const DbError &) {
        hideSplash();
        UiServices::prompter().error(QStringLiteral("连接桌面数据库失败！系统将退出！"));
        return nullptr;
    }
}

std::unique_ptr<Database> OpenServerDb(const DbConfig &config, const ConfirmCreate &confirmCreate)
{
    int timeout = 30;
    QString error;
    if (!ParseConnTimeOut(config.connTimeOut, &timeout, &error))
        throw DbError(QStringLiteral("连接超时设置错误"), error);
    ServerParams params = BuildConnStr(config.dataSource, config.dataBaseName, config.userId, config.password,
                                       config.connDbType);
    params.connectTimeoutSeconds = timeout;
    std::unique_ptr<Database> db;
    try {
        db = Database::openServer(params);
    } catch (const DbError &) {
        if (config.connDbType != QLatin1String("3") || config.dataBaseName.isEmpty())
            throw;
        db = createMissingDatabase(params, confirmCreate);
        if (!db)
            throw;
    }
    requireOwnTables(*db);
    return db;
}

std::unique_ptr<Database> ConnectServerDb(QWidget *owner)
{
    const QString path = ProgramFile(QStringLiteral("DbConfig.ini"));
    // Each round reads the file afresh: the dialog may have saved new settings.
    for (;;) {
        QString failure;
        try {
            return OpenServerDb(DbConfig::read(path), [](const QString &database, const QString &server) {
                hideSplash();
                return UiServices::prompter().ask(QStringLiteral("服务器“%1”上没有数据库“%2”。\n要在这个服务器上新建数据库“%2”吗？")
                                                      .arg(server, database))
                    == Prompter::Answer::Yes;
            });
        } catch (const DbError &e) {
            failure = FailureText(e);
        }
        hideSplash();
        if (UiServices::prompter().askConnectionRetry(QStringLiteral("数据库连接错误！是否现在重新设置！\n") + failure)
            != Prompter::Answer::Yes)
            return nullptr;
        TFrmDBLinkSet dialog(owner);
        if (dialog.exec() != QDialog::Accepted)
            return nullptr;
    }
}

QString ReadOrgName(Database &db)
{
    try {
        const QVariant v = db.scalar(QStringLiteral("select CSSZ from S_XTCS where CSBH = 90"));
        return v.isValid() ? v.toString().trimmed() : QString();
    } catch (const DbError &) {
        return QString();
    }
}
