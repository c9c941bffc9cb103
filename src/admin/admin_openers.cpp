#include "admin_openers.h"

#include "db_backup_form.h"
#include "db_file_backup_form.h"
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
