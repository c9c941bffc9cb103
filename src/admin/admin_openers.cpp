/*
 * Implements the administration openers. Four of them pass their dialog type and owner to the
 * registry's openModal and return its result; the backup opener picks the server or file dialog by
 * SqlServerMode. The operator window goes through openMaximisedChild, with makeOpened as its
 * factory.
 */
#include "admin_openers.h"

#include "czrygl_form.h"
#include "db_backup_form.h"
#include "db_file_backup_form.h"
#include "jcdmwh_form.h"
#include "program_globals.h"
#include "sjqlwh_form.h"
#include "window_registry.h"
#include "xtcssz_form.h"

int OpenXtcsszForm(WindowRegistry &windows, QWidget *owner)
{
    return windows.openModal<TXtcsszForm>(owner);
}

int OpenSJQLWHForm(WindowRegistry &windows, QWidget *owner)
{
    return windows.openModal<TSJQLWHForm>(owner);
}

int OpenDBBackupForm(WindowRegistry &windows, QWidget *owner)
{
    if (SqlServerMode)
        return windows.openModal<TDBBackupForm>(owner);
    return windows.openModal<TDBFileBackupForm>(owner);
}

int OpenJCDMWHForm(WindowRegistry &windows, QWidget *owner)
{
    return windows.openModal<TJCDMWHForm>(owner);
}

TCZRYGLForm *OpenCZRYGLForm(WindowRegistry &windows, QMdiArea *area)
{
    return windows.openMaximisedChild<TCZRYGLForm>(area, WindowRegistry::makeOpened<TCZRYGLForm>);
}
