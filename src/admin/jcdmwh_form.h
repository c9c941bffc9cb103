#pragma once

#include <QDialog>

class DataGrid;
class DataSet;
class GridEditFinisher;
class QAction;
class QToolBar;

// 基础代码维护: the values of the code categories (S_DMDZB) that feed the coded attributes of
// the staff archive and the record windows. The values of every category are edited in one
// cache, shown one category at a time, and written by 保存.
class TJCDMWHForm : public QDialog {
    Q_OBJECT

public:
    explicit TJCDMWHForm(QWidget *parent = nullptr);
    ~TJCDMWHForm() override;

    // False when the lists could not be read (the operator has been told): exec() then shows
    // nothing and returns Rejected.
    bool isOpened() const { return m_opened; }
    int exec() override;

    DataSet *DMMCADOQuery = nullptr;    // categories flagged for maintenance
    DataSet *DMDZBADOQuery = nullptr;   // values of all categories
    DataGrid *dmmcDBGridEh = nullptr;
    DataGrid *dmdzbDBGridEh = nullptr;
    QToolBar *ToolBar = nullptr;
    QAction *AppendBtn = nullptr;
    QAction *DelBtn = nullptr;
    QAction *SaveBtn = nullptr;
    QAction *CloseBtn = nullptr;

    // The category number shown: the Id of the current category, -1 when there is none.
    int currentCategory() const { return m_category; }

    // The value list follows the current category.
    void DMMCADOQueryAfterScroll();
    void AppendBtnClick();
    void DelBtnClick();
    // True when everything is stored (or nothing was pending); a failure says "保存失败！" and
    // leaves every change pending.
    bool SaveBtnClick();
    void CloseBtnClick();
    // The save question when values are unsaved; false keeps the dialog open.
    bool FormCloseQuery();

    // The code a new value of the current category gets: the highest numeric code shown plus
    // one, two digits wide.
    QString nextCode() const;

    // Every way of closing (close box, Escape, 返回) passes the save question.
    void reject() override;

private:
    bool FormCreate();
    // Refuses, naming the category and the code, a changed or new value whose code repeats
    // within its category or whose name is empty; the value is shown for correction.
    bool valuesComplete();

    bool m_opened = false;
    int m_category = -1;
    GridEditFinisher *m_valueEditing = nullptr;
};
