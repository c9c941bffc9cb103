#pragma once

#include <QDialog>
#include <QPointer>

class DataSet;
class QComboBox;
class QLineEdit;
class QPushButton;

// 查找: the list windows' find dialog. Moves the caller's dataset to the next row (or the
// previous one) whose chosen field contains a text, or whose characters have the typed pinyin
// initials ("zs" finds 张三, "z?" any name beginning with a z-sound). Stays open, so 查找 again
// goes on from the row found.
class TLookupForm : public QDialog {
    Q_OBJECT

public:
    explicit TLookupForm(QWidget *parent = nullptr);

    enum Mode { PinyinMode = 0, ContainsMode = 1 };

    QPointer<DataSet> TargetDataSet;
    QComboBox *xmComboBox = nullptr;    // 查找项目: the field, by caption
    QLineEdit *NRTextEdit = nullptr;    // 查找内容
    QComboBox *MSComboBox = nullptr;    // 查找模式
    QComboBox *FXComboBox = nullptr;    // 查找方向: 向下, 向上
    QPushButton *LookupBtn = nullptr;
    QPushButton *CloseBtn = nullptr;
    int Confirmed = 0;

    // Offers the dataset's fields and searches it.
    void LoadFields(DataSet &set);
    void LookupBtnClick();
    void CloseBtnClick();

    // The captions of the data fields (not calculated, not lookup) whose display name holds
    // Chinese characters, in field order: what the find and the batch dialog offer.
    static QStringList ChineseFieldCaptions(const DataSet &set);
    // Whether a value matches the search text. Contains: the text occurs in the value,
    // case-sensitive. Pinyin: the k-th search character is ? or the pinyin initial of the
    // value's k-th character, for every search character; the value must have at least as many
    // characters. Characters are compared, never bytes; an empty search text matches nothing.
    static bool Matches(const QString &value, const QString &text, Mode mode);
};
