#pragma once

#include <QDialog>
#include <QPointer>

class DataSet;
class QComboBox;
class QLineEdit;
class QPushButton;

// 批量修改: sets one field in every row a list shows to a new value, or adds to, subtracts from,
// multiplies or divides its number. The rows change in the caller's cache only; the caller's
// save writes them. Shared by the staff archive and the record windows.
class TBatchModifForm : public QDialog {
    Q_OBJECT

public:
    explicit TBatchModifForm(QWidget *parent = nullptr);

    enum Mode { Replace = 0, Add, Subtract, Multiply, Divide };

    QPointer<DataSet> TargetDataSet;   // set by the caller
    QComboBox *xmComboBox = nullptr;   // 项目名称: the field, by caption
    QLineEdit *NRTextEdit = nullptr;   // 修改内容: the new value or the operand
    QComboBox *MSComboBox = nullptr;   // 修改模式
    QPushButton *OkBtn = nullptr;
    QPushButton *CloseBtn = nullptr;
    int Confirmed = 0;

    void LoadFields(DataSet &set);
    // Changes every row of the target's view, each once, in the view's order at the click. The
    // first row that fails stops the run with "修改失败！"; the rows before it keep their change.
    void OkBtnClick();
    void CloseBtnClick();

    // The value a row gets: the text itself (replace), or the arithmetic on the row's value
    // written as a number of up to 15 significant digits. Throws DbError when the value or the
    // operand is no number, or on a division by zero.
    static QVariant NewValue(const QVariant &current, const QString &operand, Mode mode);
};
