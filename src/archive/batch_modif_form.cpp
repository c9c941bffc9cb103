/*
 * Runs the batch-edit dialog. LoadFields fills the field list from a dataset's Chinese captions,
 * and OkBtnClick applies NewValue to the chosen field of every row the target shows. Before each
 * row changes, all its writable data fields are saved. On the first failure the saved rows are
 * written back last-first, with the filter dropped if a changed row had left it, and the cursor
 * returns to the failing row. Confirmed is 1 after OK and 0 after 返回, Esc or the close box.
 */
#include "batch_modif_form.h"

#include "cell_values.h"
#include "data_filter.h"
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
    // With autoDefault off, neither button becomes the default button that Enter presses.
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
    // No value, no arithmetic: an empty field does not become the operand as if it held 0.
    if (cellIsNull(current) || cellText(current).trimmed().isEmpty())
        return QVariant();
    bool valueOk = false;
    bool operandOk = false;
    // Both sides are trimmed before parsing; for example, a current "12.5" with operand "2" in
    // Multiply mode gives 25, returned as the text "25".
    const double a = cellText(current).trimmed().toDouble(&valueOk);
    const double b = operand.trimmed().toDouble(&operandOk);
    if (!valueOk || !operandOk)
        throw DbError(QStringLiteral("不是数值"));
    if (mode == Divide && b == 0)
        throw DbError(QStringLiteral("除数为零"));
    const double result = mode == Add ? a + b : mode == Subtract ? a - b : mode == Multiply ? a * b : a / b;
    // A result such as 1e308 * 10 is infinite and is refused instead of being written.
    if (!std::isfinite(result))
        throw DbError(QStringLiteral("数值溢出"));
    // Fifteen significant digits in 'g' form: 1/3 becomes "0.333333333333333", and 0.1 + 0.2
    // becomes "0.3" without the binary residue.
    return QString::number(result, 'g', 15);
}

namespace {

// A row as it was before the change: its data fields' values.
struct RowBefore {
    int bookmark;
    // Holds the row's values in the same order as the dataFields list later passed to Restore.
    QVariantList values;
};

// Puts every changed row back as it was, the last changed first. A change that took a row out of
// the filter is undone with the filter off for the while.
void Restore(DataSet &set, const std::vector<int> &dataFields, const std::vector<RowBefore> &changed)
{
    const DataFilter filter = set.filter();
    bool filterOff = false;
    for (auto it = changed.rbegin(); it != changed.rend(); ++it) {
        // A bookmark out of reach under the filter clears the filter once; after that, a row that
        // still cannot be reached is skipped.
        if (!set.gotoBookmark(it->bookmark)) {
            if (filterOff)
                continue;
            set.clearFilter();
            filterOff = true;
            if (!set.gotoBookmark(it->bookmark))
                continue;
        }
        set.edit();
        // Only fields that differ from the saved value are written back.
        for (std::size_t i = 0; i < dataFields.size(); ++i)
            if (!sameCellValue(set.value(dataFields[i]), it->values.at(qsizetype(i))))
                set.setValue(dataFields[i], it->values.at(qsizetype(i)));
        set.post();
    }
    if (filterOff)
        set.setFilter(filter);
}

} // namespace

QString TBatchModifForm::rowName(const DataSet &set, int place) const
{
    QStringList parts;
    // Each listed field that exists and holds non-blank text adds caption“value”; missing or empty
    // fields are skipped.
    for (const QString &name : RowNameFields) {
        const DataField *field = set.findField(name);
        const QString value = field ? cellText(set.value(name)).trimmed() : QString();
        if (!value.isEmpty())
            parts << field->displayName() + QStringLiteral("“") + value + QStringLiteral("”");
    }
    // place counts from 1, so with nothing to name, the third row reads 第3行.
    return parts.isEmpty() ? QStringLiteral("第%1行").arg(place) : parts.join(QStringLiteral("，"));
}

void TBatchModifForm::OkBtnClick()
{
    // Confirmed is set before the checks, so an OK that changes nothing still counts as confirmed.
    Confirmed = 1;
    if (!TargetDataSet || !TargetDataSet->isOpen())
        return;
    DataSet &set = *TargetDataSet;
    const QString caption = xmComboBox->currentText().trimmed();
    const DataField *field = FieldByDisplayName(set, caption);
    if (!field)
        return;   // no field chosen: nothing to change
    const QString name = field->name();
    const QString operand = NRTextEdit->text();
    // The combo index follows the enum order of its five items; no selection means Replace.
    const Mode mode = MSComboBox->currentIndex() < 0 ? Replace : Mode(MSComboBox->currentIndex());
    const QString failed = QStringLiteral("修改失败！\n");
    const QString nothingChanged = QStringLiteral("。\n所有记录均未修改。");
    // The operand is the same for every row: one that cannot serve changes nothing.
    if (mode != Replace) {
        bool ok = false;
        const double b = operand.trimmed().toDouble(&ok);
        // For example, operand "abc" reports 修改内容“abc”不是数值, and no row is touched.
        if (!ok || (mode == Divide && b == 0)) {
            UiServices::prompter().error(failed
                                         + (ok ? QStringLiteral("除数不能为零")
                                               : QStringLiteral("修改内容“%1”不是数值").arg(operand))
                                         + nothingChanged);
            return;
        }
    }
    // The rows as the view shows them now: a change that moves a row out of the filter or to
    // another place in the sort must neither skip a row nor visit one twice.
    std::vector<int> rows;
    rows.reserve(set.count());
    for (int i = 0; i < set.count(); ++i)
        rows.push_back(set.bookmarkAt(i));
    std::vector<int> dataFields;
    // Only writable data fields are saved for undo, because those are the ones Restore can write
    // back.
    for (int i = 0; i < set.fieldCount(); ++i)
        if (set.field(i).isData() && !set.field(i).isReadOnly())
            dataFields.push_back(i);
    std::vector<RowBefore> changed;
    QString failure;
    {
        set.disableControls();
        // The guard turns the controls back on even if Restore or navigation throws.
        const auto enable = qScopeGuard([&set] { set.enableControls(); });
        for (std::size_t place = 0; place < rows.size(); ++place) {
            const int bookmark = rows[place];
            // A bookmark that can no longer be reached is skipped and does not count as a failure.
            if (!set.gotoBookmark(bookmark))
                continue;
            const QVariant current = set.value(name);
            QVariant value;
            try {
                value = NewValue(current, operand, mode);
            } catch (const DbError &e) {
                failure = rowName(set, int(place) + 1) + QStringLiteral("：")
                          + QStringLiteral("字段“%1”的值“%2”%3").arg(caption, cellText(current), e.message());
                break;
            }
            // In arithmetic modes a null result marks an empty value: it is left alone and not
            // recorded.
            if (mode != Replace && value.isNull())
                continue;   // an empty value stays empty
            RowBefore before{bookmark, {}};
            for (const int f : dataFields)
                before.values << set.value(f);
            try {
                set.edit();
                set.setValue(name, value);
                set.post();
            } catch (const DbError &e) {
                // A failed edit or post can leave the row in edit state; cancelling returns it to
                // browse before Restore moves the cursor.
                if (set.state() != DataSet::State::Browse)
                    set.cancel();
                failure = rowName(set, int(place) + 1) + QStringLiteral("：") + e.namingField(name, caption).message();
                break;
            }
            // Only rows whose post succeeded are recorded, so Restore never touches the failing
            // row.
            changed.push_back(std::move(before));
        }
        if (!failure.isEmpty()) {
            // The failing row's bookmark is kept so the cursor ends on it after Restore has moved
            // elsewhere.
            const int failedRow = set.bookmark();
            try {
                Restore(set, dataFields, changed);
            } catch (const DbError &) {
                // A value taken back is one the row held: nothing refuses it.
            }
            set.gotoBookmark(failedRow);
        }
    }
    // The message is shown outside the guarded block, after the controls are on again.
    if (!failure.isEmpty())
        UiServices::prompter().error(failed + failure + nothingChanged);
}

void TBatchModifForm::CloseBtnClick()
{
    Confirmed = 0;
    reject();
}
