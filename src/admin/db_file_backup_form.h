#pragma once

#include "backup_form_base.h"

// Backup and restore of the embedded database file: the backup is an online snapshot, the
// restore swaps a checked copy of the chosen file in for the database file.
class TDBFileBackupForm : public BackupFormBase {
    Q_OBJECT

public:
    explicit TDBFileBackupForm(QWidget *parent = nullptr);

    QPushButton *cxButton1 = nullptr;   // 数据库恢复

    void FormCreate();
    void BackBtnClick();
    void cxButton1Click();
};
