#include "xtcssz_form.h"

#include "app_context.h"
#include "common.h"
#include "dialog_frame.h"
#include "enter_as_tab.h"
#include "prompter.h"
#include "ui_services.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The trimmed CSSZ of one parameter as an integer; `fallback` when the row is missing or holds
// no integer.
int readParameter(Database &db, int number, int fallback)
{
    const QVariant value = db.scalar(QStringLiteral("select CSSZ from S_XTCS where CSBH = :n"),
                                     QVariantMap{{QStringLiteral("n"), number}});
    if (!value.isValid() || value.isNull())
        return fallback;
    return StrToIntDef(value.toString().trimmed(), fallback);
}

// Writes one parameter; a missing row is made, so that a save never reports success while
// nothing was stored.
void writeParameter(Database &db, int number, const QString &value)
{
    const QVariantMap params{{QStringLiteral("n"), number}, {QStringLiteral("v"), value}};
    if (db.execute(QStringLiteral("update S_XTCS set CSSZ = :v where CSBH = :n"), params) == 0)
        db.execute(QStringLiteral("insert into S_XTCS (CSBH, CSSZ) values (:n, :v)"), params);
}

} // namespace

TXtcsszForm::TXtcsszForm(QWidget *parent)
    : QDialog(parent, CloseBoxDialogFlags())
{
    setObjectName(QStringLiteral("XtcsszForm"));
    setWindowTitle(QStringLiteral("系统参数设置"));

    auto *remindGroup = new QGroupBox(QStringLiteral("系统提醒设置"), this);
    sfsxCheckBox = new QCheckBox(QStringLiteral("启动后是否显示提醒界面"), remindGroup);
    sfsxCheckBox->setObjectName(QStringLiteral("sfsxCheckBox"));
    (new QVBoxLayout(remindGroup))->addWidget(sfsxCheckBox);

    auto *seniorityGroup = new QGroupBox(QStringLiteral("工龄计算方式"), this);
    gljsfsComboBox = new QComboBox(seniorityGroup);
    gljsfsComboBox->setObjectName(QStringLiteral("gljsfsComboBox"));
    gljsfsComboBox->addItems({QStringLiteral("按月核算"), QStringLiteral("按年核算"), QStringLiteral("按年核算＋1"),
                              QStringLiteral("按月/12取整")});
    (new QVBoxLayout(seniorityGroup))->addWidget(gljsfsComboBox);

    OkBtn = new QPushButton(QStringLiteral("确认"), this);
    OkBtn->setObjectName(QStringLiteral("OkBtn"));
    CancelBtn = new QPushButton(QStringLiteral("返回"), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    // Enter on a field moves on; only a focused button takes it.
    OkBtn->setAutoDefault(false);
    CancelBtn->setAutoDefault(false);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OkBtn);
    buttons->addWidget(CancelBtn);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(remindGroup);
    layout->addWidget(seniorityGroup);
    layout->addLayout(buttons);
    // The designed size, or more where the fonts need it.
    setFixedSize(sizeHint().expandedTo(QSize(253, 158)));

    setTabOrder(sfsxCheckBox, gljsfsComboBox);
    setTabOrder(gljsfsComboBox, OkBtn);
    setTabOrder(OkBtn, CancelBtn);
    new EnterAsTab(this, EnterAsTab::Mode::Dialog);
    connect(OkBtn, &QPushButton::clicked, this, &TXtcsszForm::OkBtnClick);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);

    FormCreate();
}

void TXtcsszForm::FormCreate()
{
    int remind = 0;
    // Missing, unreadable and out-of-range modes show 按年核算, the mode the program itself
    // runs with in those cases.
    int seniority = 1;
    try {
        Database &db = AppDb();
        remind = readParameter(db, 0, 0);
        seniority = readParameter(db, 1, 1);
    } catch (const DbError &e) {
        UiServices::prompter().error(QString::fromUtf8(e.what()));
        // What is shown now is not what is stored: 确认 would write it over the stored values.
        OkBtn->setEnabled(false);
    }
    if (seniority < 0 || seniority > 3)
        seniority = 1;
    sfsxCheckBox->setChecked(remind == 1);
    gljsfsComboBox->setCurrentIndex(seniority);
}

void TXtcsszForm::OkBtnClick()
{
    try {
        Database &db = AppDb();
        Transaction transaction(db);
        writeParameter(db, 0, sfsxCheckBox->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
        writeParameter(db, 1, QString::number(gljsfsComboBox->currentIndex()));
        transaction.commit();
    } catch (const DbError &) {
        UiServices::prompter().error(QStringLiteral("保存失败！"));
        return;
    }
    accept();
}
