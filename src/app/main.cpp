#include "app_context.h"
#include "program_application.h"
#include "program_look.h"
#include "prompter.h"
#include "quendrel_main_form.h"
#include "schema.h"
#include "single_instance_guard.h"
#include "splash_form.h"
#include "ui_services.h"

#include <QScreen>

int main(int argc, char *argv[])
{
    PrepareChineseEnvironment();
    ProgramApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quendrel"));
    QApplication::setApplicationVersion(QStringLiteral("6.1"));
    ApplyProgramLook(app);

    // One instance per user: a second start brings the running one forward and ends.
    SingleInstanceGuard guard;
    switch (guard.tryAcquire()) {
    case SingleInstanceGuard::Result::Acquired:
        break;
    case SingleInstanceGuard::Result::AnotherRuns:
        return 0;
    case SingleInstanceGuard::Result::Failed:
        UiServices::prompter().error(QStringLiteral("程序无法启动！\n") + guard.errorText());
        return 1;
    }

    InstallSchemaTypeHints();

    TSplashForm splash;
    splash.show();
    splash.repaint();
    app.processEvents();

    int result = 1;
    {
        TQuendrelMainForm mainForm;
        // Connected before the database is opened: a second start during the connection
        // questions brings those forward.
        QObject::connect(&guard, &SingleInstanceGuard::activationRequested, &mainForm,
                         [&mainForm] { mainForm.bringProgramForward(); });
        if (mainForm.FormCreate()) {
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
