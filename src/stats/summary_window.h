#pragma once

// The six HR summary tables (工龄, 年龄, 参加工作时间, 文化程度, 构成分布): the staff of one
// state counted per value of a chosen grouping, one column per band or code value.

#include "stats_statements.h"

#include <QWidget>

#include <vector>

class DataGrid;
class DataSet;
class GridPrinter;
class QAction;
class QComboBox;
class QToolBar;

// How a summary's count columns come about.
enum class SummaryCounts {
    Bands,             // the kind's own bands over its value
    JoinYears,         // ten five-year bands around the current year
    EducationLevels,   // one per education level (code category 4)
    FormsBySex,        // per employment form (code category 15) its men and women, then the sex totals
};

// Which titles sort the rows when clicked.
enum class SummaryTitleButtons { All, NameAndFirst, None };

// One summary window, as a row of the table in summary_window.cpp.
struct SummaryKind {
    const char *className;
    const char *caption;
    const char *exportPrefix;
    const char *printHeader;
    SummaryCounts counts;
    StatValue value;
    std::vector<StatBand> bands;
    std::vector<StatGrouping> groupings;
    int firstField;            // the first count column is f<firstField>
    bool rowTotal;             // a 合计 column counting every row of the group
    bool settingsAndFind;      // the 设置 and 查找 buttons
    SummaryTitleButtons titleButtons;
    int countWidth;            // the least width of a count column; it takes what its title and numbers need
    int totalWidth;
};

class SummaryWindow : public QWidget {
    Q_OBJECT

public:
    SummaryWindow(const SummaryKind &kind, QWidget *parent);
    const SummaryKind &kind() const { return m_kind; }

    QToolBar *ToolBar = nullptr;
    QComboBox *zyztComboBox = nullptr;   // the staff state (code category 6); typed text is taken too
    QComboBox *hzxmComboBox = nullptr;   // the grouping
    DataSet *NLJGHZBADOQuery = nullptr;
    DataGrid *NLJGHZBDBGridEh = nullptr;
    GridPrinter *NLJGHZBPrintDBGridEh = nullptr;
    QAction *RefreshBtn = nullptr;
    QAction *ToExcelBtn = nullptr;
    QAction *PrintBtn = nullptr;
    QAction *SetBtn = nullptr;      // null in the windows without it
    QAction *LookUpBtn = nullptr;   // null in the windows without it
    QAction *CloseBtn = nullptr;

    // Reads the summary again for the chosen state and grouping. A statement the database
    // refuses is reported; the grid is then empty.
    void RefreshBtnClick();
    void ToExcelBtnClick();
    void PrintBtnClick();
    void SetBtnClick();
    void LookUpBtnClick();
    void CloseBtnClick();

private:
    void FormCreate();
    void buildToolBar();
    void buildFields();
    void fitCountColumns();
    QStringList codeNames(int category);

    const SummaryKind &m_kind;
    std::vector<StatColumn> m_columns;   // made once, with the window
};

class TBDWGLJGHZBForm : public SummaryWindow {   // 本单位工龄结构汇总表
    Q_OBJECT
public:
    explicit TBDWGLJGHZBForm(QWidget *parent = nullptr);
};

class TZYGLJGHZBForm : public SummaryWindow {   // 职员工龄结构汇总表
    Q_OBJECT
public:
    explicit TZYGLJGHZBForm(QWidget *parent = nullptr);
};

class TZYNLJGHZBForm : public SummaryWindow {   // 职员年龄结构汇总表
    Q_OBJECT
public:
    explicit TZYNLJGHZBForm(QWidget *parent = nullptr);
};

class TZYCJGZSJHZBForm : public SummaryWindow {   // 职员参加工作时间汇总表
    Q_OBJECT
public:
    explicit TZYCJGZSJHZBForm(QWidget *parent = nullptr);
};

class TZYWHCDJGHZBForm : public SummaryWindow {   // 职员文化程度结构汇总表
    Q_OBJECT
public:
    explicit TZYWHCDJGHZBForm(QWidget *parent = nullptr);
};

class TZYGCFBHZBForm : public SummaryWindow {   // 职员构成分布汇总表
    Q_OBJECT
public:
    explicit TZYGCFBHZBForm(QWidget *parent = nullptr);
};
