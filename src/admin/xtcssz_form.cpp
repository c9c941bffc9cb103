#include "xtcssz_form.h"

#include "app_context.h"
#include "common.h"
#include "dialog_frame.h"
#include "enter_as_tab.h"
#include "prompter.h"
#include "save_failure.h"
#include "save_transaction.h"
#include "sql_dialect.h"
#include "ui_services.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSqlQuery>
#include <QVBoxLayout>

namespace {

// The CSSZ of one parameter as stored: null when its row is missing.
QVariant storedParameter(Database &db, int number)
{
    QSqlQuery q = db.exec(QStringLiteral("select CSSZ from S_XTCS where CSBH = :n"), QVariantMap{{QStringLiteral("n"), number}});
    return q.next() ? (q.value(0).isNull() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(q.value(0).toString()))
                    : QVariant();
}

// The trimmed text as an integer; `fallback` when the row is missing or holds no integer.
int parameterValue(const QVariant &stored, int fallback)
{
    if (!stored.isValid() || stored.isNull())
        return fallback;
    return StrToIntDef(stored.toString().trimmed(), fallback);
}

// Writes one parameter where it is still as the dialog read it; a missing row is made, so that
// a save never reports success while nothing was stored. False when another operator changed it
// (or made the missing row) meanwhile.
bool writeParameter(Database &db, int number, const QString &value, const QVariant &read)
{
    const QVariantMap params{{QStringLiteral("n"), number}, {QStringLiteral("v"), value}};
    if (read.isValid()) {
        QVariantMap checked = params;
        checked.insert(QStringLiteral("read"), read.isNull() ? QVariant(QMetaType(QMetaType::QString)) : read);
        return db.execute(QStringLiteral("update S_XTCS set CSSZ = :v where CSBH = :n and ")
                              + SqlDialect(db).sameValue(QStringLiteral("CSSZ"), QStringLiteral(":read")),
                          checked)
               > 0;
    }
    if (db.scalar(QStringLiteral("select count(*) from S_XTCS where CSBH = :n"), QVariantMap{{QStringLiteral("n"), number}})
            .toInt()
        > 0)
        return false;
    db.execute(QStringLiteral("insert into S_XTCS (CSBH, CSSZ) values (:n, :v)"), params);
    return true;
}

const QString kCaptions[] = {QStringLiteral("启动后是否显示提醒界面"), QStringLiteral("工龄计算方式")};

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
    try {
        Database &db = AppDb();
        for (int number = 0; number < 2; ++number)
            m_read[number] = storedParameter(db, number);
    } catch (const DbError &e) {
        UiServices::prompter().error(QString::fromUtf8(e.what()));
        // What is shown now is not what is stored: 确认 would write it over the stored values.
        OkBtn->setEnabled(false);
    }
    showParameter(0);
    showParameter(1);
}

void TXtcsszForm::showParameter(int number)
{
    if (number == 0) {
        sfsxCheckBox->setChecked(parameterValue(m_read[0], 0) == 1);
        m_shown[0] = sfsxCheckBox->isChecked() ? 1 : 0;
        return;
    }
    // Missing, unreadable and out-of-range modes show 按年核算, the mode the program itself
    // runs with in those cases.
    int seniority = parameterValue(m_read[1], 1);
    if (seniority < 0 || seniority > 3)
        seniority = 1;
    gljsfsComboBox->setCurrentIndex(seniority);
    m_shown[1] = seniority;
}

void TXtcsszForm::OkBtnClick()
{
    const int chosen[2] = {sfsxCheckBox->isChecked() ? 1 : 0, gljsfsComboBox->currentIndex()};
    try {
        Database &db = AppDb();
        SaveTransaction save(db);
        // What the operator changed, and a row that was missing; each checked against what was read.
        for (int number = 0; number < 2; ++number) {
            if (chosen[number] == m_shown[number] && m_read[number].isValid())
                continue;
            if (!writeParameter(db, number, QString::number(chosen[number]), m_read[number])) {
                ConflictRow conflict;
                conflict.table = QStringLiteral("S_XTCS");
                conflict.keyFields = QStringList{QStringLiteral("CSBH")};
                conflict.key = QVariantList{number};
                conflict.item = kCaptions[number];
                save.addConflict(conflict);
            }
        }
        save.commit();
    } catch (const DbError &e) {
        SaveFailureHandling how;
        how.name = [](const ConflictRow &row) { return row.item; };
        how.takeOwn = [this](const ConflictRow &row) {
            const int number = row.key.value(0).toInt();
            m_read[number] = storedParameter(AppDb(), number);
            showParameter(number);
        };
        TellSaveFailure(AppDb(), e, QStringLiteral("保存失败！"), how);
        return;
    }
    accept();
}
