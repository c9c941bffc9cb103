#pragma once

#include "backup_form_base.h"

// Backup and restore of the server database through the program's own connection: the backup
// copies every table into a SQLite file on this machine, the restore loads such a file back in
// one transaction.
class TDBBackupForm : public BackupFormBase {
    Q_OBJECT

public:
    explicit TDBBackupForm(QWidget *parent = nullptr);

    QPushButton *RestoreBtn = nullptr;   // 数据库恢复

    void FormCreate();
    void BackBtnClick();
    void RestoreBtnClick();
};
