#include "change_pass_form.h"

#include "app_context.h"
#include "common.h"
#include "enter_as_tab.h"
#include "brand_picture.h"
#include "program_globals.h"
#include "prompter.h"
#include "ui_services.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TChangePassForm::TChangePassForm(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("ChangePassForm"));
    setWindowTitle(QStringLiteral("修改密码"));
    auto *picture = new QLabel(this);
    picture->setPixmap(BrandPicture(QSize(110, 150), QStringLiteral("Quendrel"), 19));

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
    Okbtn = new QPushButton(QStringLiteral("修改"), this);
    Okbtn->setObjectName(QStringLiteral("Okbtn"));
    CancelBtn = new QPushButton(QStringLiteral("放弃"), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    Okbtn->setAutoDefault(false);
    CancelBtn->setAutoDefault(false);

    auto *fields = new QGridLayout;
    fields->addWidget(new QLabel(QStringLiteral("用户名称"), this), 0, 0);
    fields->addWidget(CodenameTextEdit, 0, 1);
    fields->addWidget(new QLabel(QStringLiteral("原有密码"), this), 1, 0);
    fields->addWidget(OldPassTextEdit, 1, 1);
    fields->addWidget(new QLabel(QStringLiteral("更新密码"), this), 2, 0);
    fields->addWidget(NewPass1TextEdit, 2, 1);
    fields->addWidget(new QLabel(QStringLiteral("再次输入"), this), 3, 0);
    fields->addWidget(NewPass2TextEdit, 3, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Okbtn);
    buttons->addWidget(CancelBtn);
    auto *right = new QVBoxLayout;
    right->addLayout(fields);
    right->addLayout(buttons);
    auto *row = new QHBoxLayout(this);
    row->addWidget(picture);
    row->addLayout(right);
    row->setSizeConstraint(QLayout::SetFixedSize);
    CodenameTextEdit->setMinimumWidth(200);

    setTabOrder(OldPassTextEdit, NewPass1TextEdit);
    setTabOrder(NewPass1TextEdit, NewPass2TextEdit);
    setTabOrder(NewPass2TextEdit, Okbtn);
    setTabOrder(Okbtn, CancelBtn);
    setTabOrder(CancelBtn, CodenameTextEdit);
    new EnterAsTab(this, EnterAsTab::Mode::Dialog);
    connect(Okbtn, &QPushButton::clicked, this, &TChangePassForm::OkbtnClick);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
}

void TChangePassForm::showEvent(QShowEvent *event)
{
    FormShow();
    QDialog::showEvent(event);
    OldPassTextEdit->setFocus();
}

void TChangePassForm::FormShow()
{
    CodenameTextEdit->setText(QStringLiteral("[") + OperatorCode + QStringLiteral("]") + OperatorName);
}

void TChangePassForm::clearAll()
{
    OldPassTextEdit->clear();
    NewPass1TextEdit->clear();
    NewPass2TextEdit->clear();
    OldPassTextEdit->setFocus();
}

void TChangePassForm::OkbtnClick()
{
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
    try {
        Database &db = AppDb();
        Transaction tr(db);
        // By the operator's key: exactly this one row must change.
        const int changed = db.execute(QStringLiteral("update S_CZRYB set Pass = :pass where Id = :id"),
                                       QVariantMap{{QStringLiteral("pass"), EncryptPass(newPass)},
                                                   {QStringLiteral("id"), OperatorId}});
        if (changed != 1)
            throw DbError(QStringLiteral("操作员记录不唯一"));
        tr.commit();
    } catch (const DbError &) {
        UiServices::prompter().info(QStringLiteral("密码修改失败！"));
        return;
    }
    OperatorPass = newPass;
    UiServices::prompter().info(QStringLiteral("密码修改成功！"));
    accept();
}
