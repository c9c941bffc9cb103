/*
 * Lets the logged-in operator replace their own password. The dialog shows who is logged in,
 * checks the old password against OperatorPass, checks that both new entries agree and that the
 * new one can be stored, and then updates that operator's row in S_CZRYB. Every failed check shows
 * a message and clears the three password fields. Only a committed update changes OperatorPass and
 * closes the dialog as accepted.
 */
#include "change_pass_form.h"

#include "app_context.h"
#include "brand_picture.h"
#include "common.h"
#include "dialog_frame.h"
#include "enter_as_tab.h"
#include "program_globals.h"
#include "schema_tables.h"
#include "prompter.h"
#include "ui_services.h"

#include <QLineEdit>
#include <QPushButton>

TChangePassForm::TChangePassForm(QWidget *parent)
    : QDialog(parent, CloseBoxDialogFlags())
{
    setObjectName(QStringLiteral("ChangePassForm"));
    setWindowTitle(QStringLiteral("修改密码"));
    CodenameTextEdit = new QLineEdit(this);
    CodenameTextEdit->setObjectName(QStringLiteral("CodenameTextEdit"));
    CodenameTextEdit->setReadOnly(true);
    OldPassTextEdit = new QLineEdit(this);
    OldPassTextEdit->setObjectName(QStringLiteral("OldPassTextEdit"));
    NewPass1TextEdit = new QLineEdit(this);
    NewPass1TextEdit->setObjectName(QStringLiteral("NewPass1TextEdit"));
    NewPass2TextEdit = new QLineEdit(this);
    NewPass2TextEdit->setObjectName(QStringLiteral("NewPass2TextEdit"));
    for (QLineEdit *e : {OldPassTextEdit, NewPass1TextEdit, NewPass2TextEdit})
        e->setEchoMode(QLineEdit::Password);
    LayOutBrandDialog(this,
                      {{QStringLiteral("用户名称"), CodenameTextEdit}, {QStringLiteral("原有密码"), OldPassTextEdit},
                       {QStringLiteral("更新密码"), NewPass1TextEdit}, {QStringLiteral("再次输入"), NewPass2TextEdit}},
                      QStringLiteral("修改"), &Okbtn, &CancelBtn);

    setTabOrder(OldPassTextEdit, NewPass1TextEdit);
    setTabOrder(NewPass1TextEdit, NewPass2TextEdit);
    setTabOrder(NewPass2TextEdit, Okbtn);
    setTabOrder(Okbtn, CancelBtn);
    // The read-only operator field comes last in the tab chain, so focus runs through the three
    // password fields and the buttons first.
    setTabOrder(CancelBtn, CodenameTextEdit);
    new EnterAsTab(this, EnterAsTab::Mode::Dialog);
    connect(Okbtn, &QPushButton::clicked, this, &TChangePassForm::OkbtnClick);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
}

void TChangePassForm::showEvent(QShowEvent *event)
{
    // The field is refilled on every show, before the base class shows the dialog; focus goes to
    // the old password once the dialog is visible.
    FormShow();
    QDialog::showEvent(event);
    OldPassTextEdit->setFocus();
}

void TChangePassForm::FormShow()
{
    // An operator with code 007 shows as [007] followed by the name.
    CodenameTextEdit->setText(QStringLiteral("[") + OperatorCode + QStringLiteral("]") + OperatorName);
}

void TChangePassForm::clearAll()
{
    OldPassTextEdit->clear();
    NewPass1TextEdit->clear();
    NewPass2TextEdit->clear();
    OldPassTextEdit->setFocus();
}

int TChangePassForm::MaxPassBytes()
{
    // The stored text is Base64: four characters for every three bytes of the password.
    const FieldDef *pass = FindField(QStringLiteral("S_CZRYB"), QStringLiteral("Pass"));
    // A column of 20 characters gives 20 / 4 * 3 = 15 bytes. With no such field the result is 0,
    // so only an empty password passes newPassFits.
    return pass ? pass->size / 4 * 3 : 0;
}

bool TChangePassForm::newPassFits(const QString &newPass)
{
    // A password that could not be stored as typed would lock its operator out.
    if (!CanEncodeGbk(newPass)) {
        UiServices::prompter().info(QStringLiteral("新密码中有无法保存的字符，请换用其他字符！"));
        return false;
    }
    if (ToGbk(newPass).size() > MaxPassBytes()) {
        UiServices::prompter().info(QStringLiteral("新密码太长！密码最多%1个字节（一个汉字占两个字节）。").arg(MaxPassBytes()));
        return false;
    }
    return true;
}

void TChangePassForm::OkbtnClick()
{
    // Entries are trimmed before comparing, so spaces typed around a password are ignored and the
    // new one is stored without them.
    if (OldPassTextEdit->text().trimmed() != OperatorPass) {
        UiServices::prompter().info(QStringLiteral("输入的原有密码不正确！"));
        clearAll();
        return;
    }
    const QString newPass = NewPass1TextEdit->text().trimmed();
    if (newPass != NewPass2TextEdit->text().trimmed()) {
        UiServices::prompter().info(QStringLiteral("两次输入的新密码不相同！"));
        clearAll();
        return;
    }
    if (!newPassFits(newPass)) {
        clearAll();
        return;
    }
    try {
        Database &db = AppDb();
        Transaction tr(db);
        // By the operator's key: exactly this one row must change.
        const int changed = db.execute(QStringLiteral("update S_CZRYB set Pass = :pass where Id = :id"),
                                       QVariantMap{{QStringLiteral("pass"), EncryptPass(newPass)},
                                                   {QStringLiteral("id"), OperatorId}});
        // A count other than 1 is turned into a DbError, so it reaches the same failure message
        // and the commit is skipped.
        if (changed != 1)
            throw DbError(QStringLiteral("操作员记录不唯一"));
        tr.commit();
    } catch (const DbError &) {
        UiServices::prompter().info(QStringLiteral("密码修改失败！"));
        return;
    }
    // OperatorPass is updated only after the commit, so a failed update leaves the session's old
    // password in force.
    OperatorPass = newPass;
    UiServices::prompter().info(QStringLiteral("密码修改成功！"));
    accept();
}
