#include "app_context.h"
#include "db_connection.h"
#include "program_folder.h"
#include "program_globals.h"
#include "quendrel_main_form.h"
#include "schema.h"
#include "single_instance_guard.h"
#include "splash_form.h"

#include <QApplication>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QTranslator>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quendrel"));
    QApplication::setApplicationVersion(QStringLiteral("6.1"));

    // One instance per user: a second start brings the running one forward and ends.
    SingleInstanceGuard guard;
    if (!guard.tryAcquire())
        return 0;

    // Qt's own dialogs (file dialogs, colour and print dialogs) in Chinese.
    QTranslator qtTranslator;
    if (qtTranslator.load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        app.installTranslator(&qtTranslator);

    InstallSchemaTypeHints();

    TSplashForm splash;
    splash.show();
    app.processEvents();

    SqlServerMode = QFileInfo::exists(ProgramFile(QStringLiteral("DbConfig.ini")));
    std::unique_ptr<Database> db = SqlServerMode ? ConnectServerDb(&splash) : OpenEmbeddedDb();
    if (!db)
        return 1;
    AppContext::instance().setDatabase(std::move(db));
    OrgName = ReadOrgName(AppDb());

    TQuendrelMainForm mainForm;
    QObject::connect(&guard, &SingleInstanceGuard::activationRequested, &mainForm, [&mainForm] {
        if (mainForm.isMinimized())
            mainForm.showMaximized();
        mainForm.raise();
        mainForm.activateWindow();
    });
    splash.close();
    mainForm.showMaximized();
    return app.exec();
}
