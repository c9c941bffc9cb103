/*
 * Backs up the server database into a SQLite file and loads such a file back into it. Each button
 * takes a file name from the base form's dialogs, shows a status text and a busy state, and calls
 * the backup functions. A DbError is caught and reported only with a fixed failure message. The
 * busy state is ended before each message, and the status text is cleared on every path.
 */
#include "db_backup_form.h"

#include "app_context.h"
#include "clock.h"
#include "database_backup.h"
#include "prompter.h"
#include "ui_services.h"

#include <QPushButton>

TDBBackupForm::TDBBackupForm(QWidget *parent)
    : BackupFormBase(QStringLiteral("RestoreBtn"), parent)
{
    setObjectName(QStringLiteral("DBBackupForm"));
    RestoreBtn = restoreButton();
    addStatusBar();
    connect(BackBtn, &QPushButton::clicked, this, &TDBBackupForm::BackBtnClick);
    connect(RestoreBtn, &QPushButton::clicked, this, &TDBBackupForm::RestoreBtnClick);
    FormCreate();
}

void TDBBackupForm::FormCreate()
{
    // The proposed name carries the current time down to the second, so backups made in different
    // seconds never propose the same name.
    setProposedName(QStringLiteral("ZadaraZuv") + UiServices::clock().now().toString(QStringLiteral("yyyyMMddHHmmss"))
                    + QStringLiteral(".Bak"));
}

void TDBBackupForm::BackBtnClick()
{
    QString file;
    if (!takeBackupName(&file))
        return;
    setStatusText(QStringLiteral("正在备份数据库..."));
    showBusy();
    try {
        BackupServerDatabase(AppDb(), file);
        endBusy();
        UiServices::prompter().info(QStringLiteral("数据库备份成功到") + file + QStringLiteral("！"));
    } catch (const DbError &) {
        endBusy();
        UiServices::prompter().error(QStringLiteral("数据库备份失败！"));
    }
    setStatusText(QString());
}

void TDBBackupForm::RestoreBtnClick()
{
    QString file;
    if (!takeRestoreName(&file))
        return;
    setStatusText(QStringLiteral("正在恢复数据库..."));
    showBusy();
    try {
        // Another clerk's window would go on with rows that no longer exist.
        if (!EndOtherSessions(AppDb())) {
            endBusy();
            UiServices::prompter().info(QStringLiteral("还有其他用户连接着数据库，请他们退出系统后再恢复！"));
            setStatusText(QString());
            return;
        }
        // The restore waits for other sessions' table locks only up to its default lock timeout.
        // When the timeout passes, it fails with no rows changed.
        RestoreServerDatabase(AppDb(), file);
        endBusy();
        UiServices::prompter().info(QStringLiteral("完成数据库恢复！"));
    } catch (const DbError &) {
        endBusy();
        UiServices::prompter().error(QStringLiteral("数据库恢复失败！"));
    }
    setStatusText(QString());
}
