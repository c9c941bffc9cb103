#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;

// Change of the logged-in operator's own password.
class TChangePassForm : public QDialog {
    Q_OBJECT

public:
    explicit TChangePassForm(QWidget *parent = nullptr);

    QLineEdit *CodenameTextEdit = nullptr;
    QLineEdit *OldPassTextEdit = nullptr;
    QLineEdit *NewPass1TextEdit = nullptr;
    QLineEdit *NewPass2TextEdit = nullptr;
    QPushButton *Okbtn = nullptr;
    QPushButton *CancelBtn = nullptr;

    void FormShow();
    void OkbtnClick();

protected:
    void showEvent(QShowEvent *event) override;

    // The longest password (in GBK bytes) whose stored text fits the operators table's column.
    static int MaxPassBytes();

private:
    void clearAll();
    // Refuses, with a message, a new password that could not be stored as typed.
    bool newPassFits(const QString &newPass);
};
