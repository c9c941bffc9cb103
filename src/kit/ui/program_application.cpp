/*
 * Wraps Qt's event delivery so that an exception escaping any handler becomes an error box for the
 * operator instead of leaving the event loop.
 */
#include "program_application.h"

#include "database.h"
#include "prompter.h"
#include "ui_services.h"

#include <exception>

ProgramApplication::ProgramApplication(int &argc, char **argv)
    : QApplication(argc, argv)
{
}

bool ProgramApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const DbError &e) {
        // A database error shows its own message, without the generic prefix.
        UiServices::prompter().error(e.message());
    } catch (const std::exception &e) {
        UiServices::prompter().error(QStringLiteral("操作未能完成！\n") + QString::fromLocal8Bit(e.what()));
    } catch (...) {
        UiServices::prompter().error(QStringLiteral("操作未能完成！"));
    }
    // Reached only after a caught exception: the event is reported to Qt as not handled.
    return false;
}
