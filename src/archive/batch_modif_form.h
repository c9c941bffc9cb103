#pragma once

#include <QDialog>
#include <QPointer>
#include <QStringList>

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
    // The fields that name a row in a message (职员编号, 姓名), set by the caller; a row without
    // them is named by its place in the list.
    QStringList RowNameFields;
    QComboBox *xmComboBox = nullptr;   // 项目名称: the field, by caption
    QLineEdit *NRTextEdit = nullptr;   // 修改内容: the new value or the operand
    QComboBox *MSComboBox = nullptr;   // 修改模式
    QPushButton *OkBtn = nullptr;
    QPushButton *CloseBtn = nullptr;
    int Confirmed = 0;

    void LoadFields(DataSet &set);
    // Changes every row of the target's view, each once, in the view's order at the click: all
    // of them or none. The first row that fails stops the run with "修改失败！", naming the row,
    // the field and why; every row then keeps the value it had.
    void OkBtnClick();
    void CloseBtnClick();

    // The value a row gets: the text itself (replace), or the arithmetic on the row's value
    // written as a number of up to 15 significant digits. An empty value stays empty: there is
    // nothing to compute with. Throws DbError when the value or the operand is no number, or on a
    // division by zero.
    static QVariant NewValue(const QVariant &current, const QString &operand, Mode mode);

private:
    // "职员编号“0103”，姓名“李四”" for the current row, or "第3行" (its place in the list).
    QString rowName(const DataSet &set, int place) const;
};
