#include "login_form.h"

#include "app_context.h"
#include "common.h"
#include "enter_as_tab.h"
#include "program_folder.h"
#include "program_globals.h"
#include "clock.h"
#include "file_dialogs.h"
#include "prompter.h"
#include "ui_services.h"

#include <QDateTime>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSqlQuery>
#include <QVBoxLayout>

QPixmap LoginSidePicture()
{
    QPixmap pm(110, 150);
    QPainter p(&pm);
    QLinearGradient g(0, 0, 0, pm.height());
    g.setColorAt(0, QColor(0x1f, 0x4e, 0x79));
    g.setColorAt(1, QColor(0x6f, 0xa8, 0xdc));
    p.fillRect(pm.rect(), g);
    p.setPen(Qt::white);
    QFont f = p.font();
    f.setPointSize(14);
    f.setBold(true);
    p.setFont(f);
    p.drawText(pm.rect(), Qt::AlignCenter, QStringLiteral("Quendrel"));
    return pm;
}

TLoginForm::TLoginForm(QWidget *parent, std::function<void(const QString &)> loggedIn)
    : QDialog(parent, Qt::Dialog | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("LoginForm"));
    onLoggedIn = std::move(loggedIn);
    setWindowTitle(QStringLiteral("系统登录"));
    auto *picture = new QLabel(this);
    picture->setPixmap(LoginSidePicture());

    CodeTextEdit = new QLineEdit(QStringLiteral("Admin"), this);
    CodeTextEdit->setObjectName(QStringLiteral("CodeTextEdit"));
    CodeTextEdit->setMaxLength(20);
    PassTextEdit = new QLineEdit(this);
    PassTextEdit->setObjectName(QStringLiteral("PassTextEdit"));
    PassTextEdit->setEchoMode(QLineEdit::Password);
    Okbtn = new QPushButton(QStringLiteral("登录"), this);
    Okbtn->setObjectName(QStringLiteral("Okbtn"));
    CancelBtn = new QPushButton(QStringLiteral("放弃"), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    Okbtn->setAutoDefault(false);
    CancelBtn->setAutoDefault(false);

    auto *fields = new QGridLayout;
    fields->addWidget(new QLabel(QStringLiteral("登录编号"), this), 0, 0);
    fields->addWidget(CodeTextEdit, 0, 1);
    fields->addWidget(new QLabel(QStringLiteral("登录密码"), this), 1, 0);
    fields->addWidget(PassTextEdit, 1, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Okbtn);
    buttons->addWidget(CancelBtn);
    auto *right = new QVBoxLayout;
    right->addStretch();
    right->addLayout(fields);
    right->addSpacing(10);
    right->addLayout(buttons);
    right->addStretch();
    auto *row = new QHBoxLayout(this);
    row->addWidget(picture);
    row->addLayout(right);
    setMinimumWidth(380);

    setTabOrder(CodeTextEdit, PassTextEdit);
    setTabOrder(PassTextEdit, Okbtn);
    setTabOrder(Okbtn, CancelBtn);
    new EnterAsTab(this, EnterAsTab::Mode::Dialog);
    connect(Okbtn, &QPushButton::clicked, this, &TLoginForm::OkbtnClick);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
}

void TLoginForm::showEvent(QShowEvent *event)
{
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
    if (m_failed >= 3) {
        UiServices::prompter().info(QStringLiteral("对不起，您没有权限登录该系统！"));
        reject();
    }
}

void TLoginForm::OkbtnClick()
{
    const QString code = CodeTextEdit->text().trimmed();
    const QString password = PassTextEdit->text().trimmed();
    // Codes are matched trimmed and ignoring letter case; the first operator by Id wins.
    QSqlQuery q = AppDb().exec(QStringLiteral("select Id, Name, Pass, DeptLvCode, Code from S_CZRYB "
                                              "where upper(trim(Code)) = upper(:code) order by Id"),
                               QVariantMap{{QStringLiteral("code"), code}});
    if (!q.next()) {
        UiServices::prompter().info(QStringLiteral("没有此用户，请重新登录！"));
        CodeTextEdit->clear();
        PassTextEdit->clear();
        CodeTextEdit->setFocus();
        failed();
        return;
    }
    const QString id = q.value(0).toString();
    const QString name = q.value(1).toString().trimmed();
    const QString stored = DecryptPass(q.value(2).toString().trimmed());
    const QString deptLvCode = q.value(3).toString().trimmed();
    const QString storedCode = q.value(4).toString().trimmed();
    if (password != stored) {
        UiServices::prompter().info(QStringLiteral("密码错误，请重新登录！"));
        PassTextEdit->clear();
        CodeTextEdit->setFocus();
        failed();
        return;
    }
    OperatorCode = storedCode;
    OperatorName = name;
    LoginTime = UiServices::clock().now();
    OperatorPass = stored;
    OperatorId = id;
    OperatorDeptLvCode = deptLvCode;
    IniFile config(ProgramFile(QStringLiteral("Config.ini")));
    if (config.exists())
        config.writeString(QStringLiteral("XTInfo"), QStringLiteral("LoginCode"), storedCode);
    if (onLoggedIn)
        onLoggedIn(id);
    accept();
}
