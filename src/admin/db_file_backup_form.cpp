/*
 * Backs up and restores the embedded database file through the open application connection. The
 * backup writes an online snapshot under a proposed, date-stamped name. The restore swaps a
 * checked copy of the chosen file in for the live one. Either way, a DbError ends the busy state
 * and is reported only with a fixed failure message.
 */
#include "db_file_backup_form.h"

#include "app_context.h"
#include "clock.h"
#include "database_backup.h"
#include "prompter.h"
#include "ui_services.h"

#include <QPushButton>

TDBFileBackupForm::TDBFileBackupForm(QWidget *parent)
    : BackupFormBase(QStringLiteral("cxButton1"), parent)
{
    setObjectName(QStringLiteral("DBFileBackupForm"));
    cxButton1 = restoreButton();
    connect(BackBtn, &QPushButton::clicked, this, &TDBFileBackupForm::BackBtnClick);
    connect(cxButton1, &QPushButton::clicked, this, &TDBFileBackupForm::cxButton1Click);
    FormCreate();
}

// The proposed name changes only once a day. A second backup on the same day proposes the same
// name, and that file is then replaced whole by the rename.
void TDBFileBackupForm::FormCreate()
{
    // No folder: a name left as proposed lands in the current working folder.
    setProposedName(QStringLiteral("Quendrel") + UiServices::clock().today().toString(QStringLiteral("yyyyMMdd"))
                    + QStringLiteral(".Bak"));
}

void TDBFileBackupForm::BackBtnClick()
{
    QString file;
    if (!takeBackupName(&file))
        return;
    showBusy();
    try {
        BackupEmbeddedDatabase(AppDb(), file);
        endBusy();
        UiServices::prompter().info(QStringLiteral("完成备份！"));
    } catch (const DbError &) {
        endBusy();
        UiServices::prompter().error(QStringLiteral("数据库备份失败！"));
    }
}

void TDBFileBackupForm::cxButton1Click()
{
    QString file;
    if (!takeRestoreName(&file))
        return;
    showBusy();
    try {
        // When the restore fails, the connection is left open on the old database, so the program
        // goes on working after the error message.
        RestoreEmbeddedDatabase(AppDb(), file);
        endBusy();
        UiServices::prompter().info(QStringLiteral("完成数据库恢复！"));
    } catch (const DbError &) {
        endBusy();
        UiServices::prompter().error(QStringLiteral("数据库恢复失败！"));
    }
}
