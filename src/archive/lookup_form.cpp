/*
 * Builds and runs the find dialog on a caller's dataset. LoadFields offers the dataset's
 * Chinese-captioned data fields. Each 查找, by button or F3, compares the chosen field's cached
 * values from the current row in the chosen direction and moves the dataset to the first match.
 * With no match, the dataset goes to its last or first row and the operator is told. Matches holds
 * both comparison modes: a substring test, or pinyin initials compared character by character with
 * ? as a wildcard.
 */
#include "lookup_form.h"

#include "cell_values.h"
#include "data_set.h"
#include "database.h"
#include "dataset_helpers.h"
#include "dialog_frame.h"
#include "enter_as_tab.h"
#include "prompter.h"
#include "text_helpers.h"
#include "ui_services.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

TLookupForm::TLookupForm(QWidget *parent)
    : QDialog(parent, CloseBoxDialogFlags())
{
    setObjectName(QStringLiteral("LookupForm"));
    setWindowTitle(QStringLiteral("查找"));

    xmComboBox = new QComboBox(this);
    xmComboBox->setObjectName(QStringLiteral("xmComboBox"));
    NRTextEdit = new QLineEdit(this);
    NRTextEdit->setObjectName(QStringLiteral("NRTextEdit"));
    MSComboBox = new QComboBox(this);
    MSComboBox->setObjectName(QStringLiteral("MSComboBox"));
    // The item order follows the Mode values: index 0 is pinyin and index 1 is contains.
    MSComboBox->addItems({QStringLiteral("按拼音声母查找"), QStringLiteral("按包含内容查找")});
    FXComboBox = new QComboBox(this);
    FXComboBox->setObjectName(QStringLiteral("FXComboBox"));
    // Index 1 searches upward; any other index, including none chosen, searches downward.
    FXComboBox->addItems({QStringLiteral("向下"), QStringLiteral("向上")});

    LookupBtn = new QPushButton(QStringLiteral("查找[F3]"), this);
    LookupBtn->setObjectName(QStringLiteral("LookupBtn"));
    CloseBtn = new QPushButton(QStringLiteral("返回[Esc]"), this);
    CloseBtn->setObjectName(QStringLiteral("CloseBtn"));
    // Neither button is auto-default, so Enter does not press 查找 or 返回 and is left to EnterAsTab.
    LookupBtn->setAutoDefault(false);
    CloseBtn->setAutoDefault(false);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("查找项目"), xmComboBox);
    form->addRow(QStringLiteral("查找内容"), NRTextEdit);
    form->addRow(QStringLiteral("查找模式"), MSComboBox);
    form->addRow(QStringLiteral("查找方向"), FXComboBox);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(LookupBtn);
    buttons->addWidget(CloseBtn);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    setMinimumWidth(300);

    new EnterAsTab(this, EnterAsTab::Mode::Dialog);
    // F3 anywhere in the dialog finds; Esc (the dialog's own reject) returns.
    auto *f3 = new QShortcut(QKeySequence(Qt::Key_F3), this);
    // With WindowShortcut, F3 works whichever child of the dialog has focus.
    f3->setContext(Qt::WindowShortcut);
    connect(f3, &QShortcut::activated, this, &TLookupForm::LookupBtnClick);
    connect(LookupBtn, &QPushButton::clicked, this, &TLookupForm::LookupBtnClick);
    connect(CloseBtn, &QPushButton::clicked, this, &TLookupForm::CloseBtnClick);
    connect(this, &QDialog::rejected, this, [this] { Confirmed = 0; });
}

QStringList TLookupForm::ChineseFieldCaptions(const DataSet &set)
{
    QStringList captions;
    for (int i = 0; i < set.fieldCount(); ++i) {
        const DataField &f = set.field(i);
        if (f.isData() && HasDoubleByte(f.displayName()))
            captions << f.displayName();
    }
    return captions;
}

void TLookupForm::LoadFields(DataSet &set)
{
    xmComboBox->clear();
    xmComboBox->addItems(ChineseFieldCaptions(set));
    xmComboBox->setCurrentIndex(-1);   // the operator chooses the field
    NRTextEdit->clear();
    TargetDataSet = &set;
}

bool TLookupForm::Matches(const QString &value, const QString &text, Mode mode)
{
    if (text.isEmpty())
        return false;
    if (mode == ContainsMode)
        return value.contains(text, Qt::CaseSensitive);
    // One position per character (a character outside the basic plane is one position too).
    const QList<uint> valueChars = value.toUcs4();
    const QList<uint> textChars = text.toUcs4();
    // An empty value never matches, and neither does a search text with more characters than the
    // value.
    if (valueChars.isEmpty() || textChars.size() > valueChars.size())
        return false;
    for (qsizetype k = 0; k < textChars.size(); ++k) {
        uint c = textChars.at(k);
        // ? accepts any character at its place.
        if (c == '?')
            continue;
        // Only ASCII capitals are lowered, so "ZS" finds what "zs" finds.
        if (c >= 'A' && c <= 'Z')
            c += 'a' - 'A';
        const uint v = valueChars.at(k);
        // Each value character's pinyin initial is compared with the search character, both as
        // one-character strings. Only as many value characters as the text has are checked, so "z"
        // also matches 张三.
        if (PinyinInitial(QString::fromUcs4(reinterpret_cast<const char32_t *>(&v), 1))
            != QString::fromUcs4(reinterpret_cast<const char32_t *>(&c), 1))
            return false;
    }
    return true;
}

void TLookupForm::LookupBtnClick()
{
    // Confirmed is set before any check, so even a search that finds nothing leaves it at 1.
    Confirmed = 1;
    if (!TargetDataSet || !TargetDataSet->isOpen())
        return;
    DataSet &set = *TargetDataSet;
    const DataField *field = FieldByDisplayName(set, xmComboBox->currentText().trimmed());
    if (!field)
        return;   // no field chosen: there is nothing to compare
    const int column = set.fieldIndex(field->name());
    const QString text = NRTextEdit->text().trimmed();
    // Any mode index other than 1 searches by pinyin.
    const Mode mode = MSComboBox->currentIndex() == 1 ? ContainsMode : PinyinMode;
    const auto matches = [&](int viewRow) { return Matches(cellText(set.valueAt(viewRow, column)), text, mode); };
    // The search reads the cached values and moves the dataset once, to the row found, so the
    // window does not follow every row passed over.
    try {
        if (FXComboBox->currentIndex() != 1) {
            // recNo is 1-based, so view index recNo is the row after the current one: at record 3
            // the search starts at index 3, which is record 4. At eof no row is tried.
            if (!set.eof())
                for (int row = set.recNo(); row < set.count(); ++row)   // recNo is 1-based: the next row
                    if (matches(row)) {
                        // setRecNo takes a 1-based number, hence row + 1.
                        set.setRecNo(row + 1);
                        return;
                    }
            // With no match below, the dataset stops on its last row before the message.
            set.last();
            UiServices::prompter().info(QStringLiteral("已经到达末尾纪录！"));
        } else {
            if (!set.bof())
                for (int row = set.recNo() - 2; row >= 0; --row)
                    if (matches(row)) {
                        set.setRecNo(row + 1);
                        return;
                    }
            // With no match above, the dataset stops on its first row before the message.
            set.first();
            UiServices::prompter().info(QStringLiteral("已经到达首纪录！"));
        }
    } catch (const DbError &e) {
        // The row being edited could not be posted.
        UiServices::prompter().error(e.message());
    }
}

void TLookupForm::CloseBtnClick()
{
    Confirmed = 0;
    reject();
}
