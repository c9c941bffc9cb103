#pragma once

#include <QDialog>

class DataGrid;
class DataSet;
class GridEditFinisher;
class QAction;
class QPushButton;
class QToolBar;

// 职工档案扩展属性设置: the captions, on/off switches and suggested values of the 21 custom
// attributes of the staff archive (H_StafferSX, H_StafferSXXX). Both lists are edited in their
// caches and written by 保存 in one transaction; archive windows opened afterwards show them.
class TDAKZSXSZForm : public QDialog {
    Q_OBJECT

public:
    explicit TDAKZSXSZForm(QWidget *parent = nullptr);
    ~TDAKZSXSZForm() override;

    // False when the lists could not be read (the operator has been told): exec() then shows
    // nothing and returns Rejected.
    bool isOpened() const { return m_opened; }
    int exec() override;

    DataSet *SXADOQuery = nullptr;     // the 21 attributes
    DataSet *SXXXADOQuery = nullptr;   // the values of every attribute, shown one attribute at a time
    DataGrid *SXDBGridEh = nullptr;
    DataGrid *SxxxDBGridEh = nullptr;
    QToolBar *ToolBar = nullptr;
    QAction *SaveBtn = nullptr;
    QAction *CloseBtn = nullptr;
    QPushButton *AppendxxButton = nullptr;
    QPushButton *DelxxButton = nullptr;

    // The value list follows the current attribute.
    void SXADOQueryAfterScroll();
    // 删除选项 is shown and the value grid editable only while the attribute has values.
    void UpdateOptionButtons();
    void AppendxxButtonClick();
    void DelxxButtonClick();
    // True when everything is stored (or nothing was pending); a failure says "数据存储失败！"
    // and leaves every change pending.
    bool SaveBtnClick();
    // The save question when something is unsaved; false keeps the dialog open.
    bool FormCloseQuery();
    // True while either list holds a change not yet saved.
    bool Modified() const;

    // Every way of closing (close box, Escape, 返回) passes the save question.
    void reject() override;

private:
    bool FormCreate();
    void showValuesOf(int attribute);

    bool m_opened = false;
    int m_attribute = 0;
    GridEditFinisher *m_attributeEditing = nullptr;
    GridEditFinisher *m_valueEditing = nullptr;
};
