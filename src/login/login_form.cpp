/*
 * Runs the login dialog. The constructor lays out a code field, a password field and the OK and
 * cancel buttons. FormShow resets the failure count and pre-fills the last code from Config.ini on
 * every showing. OkbtnClick checks the pair against the operators table: an unknown code or a
 * wrong password counts toward failed, which rejects the dialog on the third miss, while a
 * database error is only reported. On success the operator globals are set, the code is saved back
 * to Config.ini, onLoggedIn gets the id and the dialog accepts; mayLogIn is asked between the
 * password check and all of these changes.
 */
#include "login_form.h"

#include "app_context.h"
#include "brand_picture.h"
#include "clock.h"
#include "common.h"
#include "db_connection.h"
#include "dialog_frame.h"
#include "enter_as_tab.h"
#include "program_folder.h"
#include "program_globals.h"
#include "prompter.h"
#include "ui_services.h"

#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>

TLoginForm::TLoginForm(QWidget *parent, std::function<void(const QString &)> loggedIn, std::function<bool()> mayLogIn)
    : QDialog(parent, CloseBoxDialogFlags())
    , onLoggedIn(std::move(loggedIn))
    , mayLogIn(std::move(mayLogIn))
{
    setObjectName(QStringLiteral("LoginForm"));
    setWindowTitle(QStringLiteral("系统登录"));
    CodeTextEdit = new QLineEdit(QStringLiteral("Admin"), this);
    CodeTextEdit->setObjectName(QStringLiteral("CodeTextEdit"));
    PassTextEdit = new QLineEdit(this);
    PassTextEdit->setObjectName(QStringLiteral("PassTextEdit"));
    PassTextEdit->setEchoMode(QLineEdit::Password);
    LayOutBrandDialog(this, {{QStringLiteral("登录编号"), CodeTextEdit}, {QStringLiteral("登录密码"), PassTextEdit}},
                      QStringLiteral("登录"), &Okbtn, &CancelBtn);

    // Tab goes code, password, OK, cancel, whatever order LayOutBrandDialog created the widgets
    // in.
    setTabOrder(CodeTextEdit, PassTextEdit);
    setTabOrder(PassTextEdit, Okbtn);
    setTabOrder(Okbtn, CancelBtn);
    new EnterAsTab(this, EnterAsTab::Mode::Dialog);
    connect(Okbtn, &QPushButton::clicked, this, &TLoginForm::OkbtnClick);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
}

void TLoginForm::showEvent(QShowEvent *event)
{
    // Runs before the base handler so the code field is filled and focused as the dialog appears;
    // because it runs on every showing, each opening starts with three fresh tries.
    FormShow();
    QDialog::showEvent(event);
}

void TLoginForm::FormShow()
{
    m_failed = 0;
    IniFile config(ProgramFile(QStringLiteral("Config.ini")));
    if (config.exists())
        CodeTextEdit->setText(config.readString(QStringLiteral("XTInfo"), QStringLiteral("LoginCode"), QStringLiteral("Admin")));
    CodeTextEdit->setFocus();
}

void TLoginForm::failed()
{
    ++m_failed;
    // The third miss in one opening (m_failed going 1, 2, 3) shows the refusal and rejects; only
    // FormShow sets the count back to zero.
    if (m_failed >= 3) {
        UiServices::prompter().info(QStringLiteral("对不起，您没有权限登录该系统！"));
        reject();
    }
}

void TLoginForm::OkbtnClick()
{
    // Both inputs are trimmed, so spaces around a password never count; the stored password is
    // trimmed before decrypting, so both sides compare without them.
    const QString code = CodeTextEdit->text().trimmed();
    const QString password = PassTextEdit->text().trimmed();
    QString id, name, stored, deptLvCode, storedCode;
    bool found = false;
    try {
        // Codes match trimmed and ignoring letter case, as the old databases compared them;
        // where codes repeat, the first operator by Id wins.
        QSqlQuery q = AppDb().exec(QStringLiteral("select Id, Name, Pass, DeptLvCode, Code from S_CZRYB "
                                                  "where upper(trim(Code)) = upper(:code) order by Id"),
                                   QVariantMap{{QStringLiteral("code"), code}});
        found = q.next();
        if (found) {
            id = q.value(0).toString();
            name = q.value(1).toString().trimmed();
            // The decrypted password is compared case-sensitively with what was typed, unlike the
            // code, which the query matches without regard to letter case.
            stored = DecryptPass(q.value(2).toString().trimmed());
            deptLvCode = q.value(3).toString().trimmed();
            storedCode = q.value(4).toString().trimmed();
        }
    } catch (const DbError &e) {
        // Not counted as a failed try: the operator may simply try again.
        UiServices::prompter().error(FailureText(e));
        return;
    }
    if (!found) {
        UiServices::prompter().info(QStringLiteral("没有此用户，请重新登录！"));
        // An unknown code clears both fields, so the operator starts the pair again.
        CodeTextEdit->clear();
        PassTextEdit->clear();
        CodeTextEdit->setFocus();
        failed();
        return;
    }
    if (password != stored) {
        UiServices::prompter().info(QStringLiteral("密码错误，请重新登录！"));
        // A wrong password keeps the code but clears the password, and focus still goes back to
        // the code field.
        PassTextEdit->clear();
        CodeTextEdit->setFocus();
        failed();
        return;
    }
    // An empty mayLogIn allows the login; a false answer rejects before any operator global or the
    // config file changes.
    if (mayLogIn && !mayLogIn()) {
        reject();
        return;
    }
    // The code as the operators table holds it, whatever letter case was typed.
    OperatorCode = storedCode;
    OperatorName = name;
    LoginTime = UiServices::clock().now();
    // The decrypted form is kept, not the text as stored in the table.
    OperatorPass = stored;
    OperatorId = id;
    OperatorDeptLvCode = deptLvCode;
    IniFile config(ProgramFile(QStringLiteral("Config.ini")));
    // Only an existing Config.ini is written, so the next opening pre-fills this code; when the
    // file is absent nothing is written.
    if (config.exists())
        config.writeString(QStringLiteral("XTInfo"), QStringLiteral("LoginCode"), storedCode);
    // Called before accept, so the handler already sees the new operator globals while the dialog
    // is still open.
    if (onLoggedIn)
        onLoggedIn(id);
    accept();
}
