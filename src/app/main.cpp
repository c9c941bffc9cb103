#include "app_context.h"
#include "quendrel_main_form.h"
#include "schema.h"
#include "single_instance_guard.h"
#include "splash_form.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QScreen>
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
    splash.repaint();
    app.processEvents();

    int result = 1;
    {
        TQuendrelMainForm mainForm;
        if (mainForm.FormCreate()) {
            QObject::connect(&guard, &SingleInstanceGuard::activationRequested, &mainForm, [&mainForm] {
                if (mainForm.isMinimized())
                    mainForm.showMaximized();
                mainForm.raise();
                mainForm.activateWindow();
            });
            splash.close();
            // The whole screen also where no window manager maximises.
            if (QScreen *screen = QGuiApplication::primaryScreen())
                mainForm.setGeometry(screen->availableGeometry());
            mainForm.showMaximized();
            result = app.exec();
        }
    }
    // The connection goes while the application and its SQL drivers are still there.
    AppContext::instance().setDatabase(nullptr);
    return result;
}
