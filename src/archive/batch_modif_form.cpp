#include "batch_modif_form.h"

#include "cell_values.h"
#include "data_set.h"
#include "database.h"
#include "dataset_helpers.h"
#include "dialog_frame.h"
#include "enter_as_tab.h"
#include "lookup_form.h"
#include "prompter.h"
#include "ui_services.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QVBoxLayout>

#include <cmath>
#include <vector>

TBatchModifForm::TBatchModifForm(QWidget *parent)
    : QDialog(parent, CloseBoxDialogFlags())
{
    setObjectName(QStringLiteral("BatchModifForm"));
    setWindowTitle(QStringLiteral("批量修改"));

    auto *note = new QGroupBox(QStringLiteral("说明"), this);
    auto *noteText = new QLabel(QStringLiteral("本操作将对当前所有可见的记录进行\n修改。默认为替换操作，只有数值型字段\n"
                                               "才能进行四则运算。"),
                                note);
    (new QVBoxLayout(note))->addWidget(noteText);

    xmComboBox = new QComboBox(this);
    xmComboBox->setObjectName(QStringLiteral("xmComboBox"));
    NRTextEdit = new QLineEdit(this);
    NRTextEdit->setObjectName(QStringLiteral("NRTextEdit"));
    MSComboBox = new QComboBox(this);
    MSComboBox->setObjectName(QStringLiteral("MSComboBox"));
    MSComboBox->addItems({QStringLiteral("替换"), QStringLiteral("加"), QStringLiteral("减"), QStringLiteral("乘"),
                          QStringLiteral("除")});

    OkBtn = new QPushButton(QStringLiteral("确认"), this);
    OkBtn->setObjectName(QStringLiteral("OkBtn"));
    CloseBtn = new QPushButton(QStringLiteral("返回"), this);
    CloseBtn->setObjectName(QStringLiteral("CloseBtn"));
    OkBtn->setAutoDefault(false);
    CloseBtn->setAutoDefault(false);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("项目名称"), xmComboBox);
    form->addRow(QStringLiteral("修改内容"), NRTextEdit);
    form->addRow(QStringLiteral("修改模式"), MSComboBox);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OkBtn);
    buttons->addWidget(CloseBtn);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(note);
    layout->addLayout(form);
    layout->addLayout(buttons);

    new EnterAsTab(this, EnterAsTab::Mode::Dialog);
    connect(OkBtn, &QPushButton::clicked, this, &TBatchModifForm::OkBtnClick);
    connect(CloseBtn, &QPushButton::clicked, this, &TBatchModifForm::CloseBtnClick);
    connect(this, &QDialog::rejected, this, [this] { Confirmed = 0; });
}

void TBatchModifForm::LoadFields(DataSet &set)
{
    xmComboBox->clear();
    xmComboBox->addItems(TLookupForm::ChineseFieldCaptions(set));
    xmComboBox->setCurrentIndex(-1);   // the operator chooses the field
    NRTextEdit->clear();
}

QVariant TBatchModifForm::NewValue(const QVariant &current, const QString &operand, Mode mode)
{
    if (mode == Replace)
        return operand;   // the field converts it; an empty text clears a number or a date
    bool valueOk = false;
    bool operandOk = false;
    const double a = cellText(current).trimmed().toDouble(&valueOk);
    const double b = operand.trimmed().toDouble(&operandOk);
    if (!valueOk || !operandOk)
        throw DbError(QStringLiteral("不是数值"));
    if (mode == Divide && b == 0)
        throw DbError(QStringLiteral("除数为零"));
    const double result = mode == Add ? a + b : mode == Subtract ? a - b : mode == Multiply ? a * b : a / b;
    if (!std::isfinite(result))
        throw DbError(QStringLiteral("数值溢出"));
    return QString::number(result, 'g', 15);
}

void TBatchModifForm::OkBtnClick()
{
    Confirmed = 1;
    if (!TargetDataSet || !TargetDataSet->isOpen())
        return;
    DataSet &set = *TargetDataSet;
    const DataField *field = FieldByDisplayName(set, xmComboBox->currentText().trimmed());
    if (!field)
        return;   // no field chosen: nothing to change
    const QString name = field->name();
    const QString operand = NRTextEdit->text();
    const Mode mode = MSComboBox->currentIndex() < 0 ? Replace : Mode(MSComboBox->currentIndex());
    // The rows as the view shows them now: a change that moves a row out of the filter or to
    // another place in the sort must neither skip a row nor visit one twice.
    std::vector<int> rows;
    rows.reserve(set.count());
    for (int i = 0; i < set.count(); ++i)
        rows.push_back(set.bookmarkAt(i));
    set.disableControls();
    const auto enable = qScopeGuard([&set] { set.enableControls(); });
    try {
        for (int bookmark : rows) {
            if (!set.gotoBookmark(bookmark))
                continue;
            set.edit();
            set.setValue(name, NewValue(set.value(name), operand, mode));
            set.post();
        }
    } catch (const DbError &) {
        if (set.state() != DataSet::State::Browse)
            set.cancel();
        UiServices::prompter().error(QStringLiteral("修改失败！"));
    }
}

void TBatchModifForm::CloseBtnClick()
{
    Confirmed = 0;
    reject();
}
