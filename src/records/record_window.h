#pragma once

// 人事工作记录: the seven HR work record windows (training, assessments, rewards and penalties,
// professional titles, physical examinations, contracts, transfers). Each lists the records of one
// table whose key date lies in a chosen range, edits them in a cache and saves them in one
// transaction. One class, RecordWindow, driven by one RecordKind a window; the seven window
// classes below are one-liners over it.

#include "close_query.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>

class DataGrid;
class DataSet;
class GridDateEdit;
class QAction;
class QComboBox;
class QLabel;
class QToolBar;
class TFromExcelForm;
struct ConflictRow;

// How a detail-panel editor edits its field.
enum class RecordEditorKind {
    Text,          // a line edit
    Date,          // a nullable date box
    CodeCombo,     // editable drop-down filled from a code category of S_DMDZB
    List,          // editable drop-down with fixed items
    Locked,        // read-only box, switched on and off with the others
    ReadOnly,      // read-only box that always shows (the staff member's details)
    Memo,          // a multi-line box in a framed group
    StaffCode,     // 职员编号: a typed number looks the staff member up
    StaffChooser,  // 职员姓名: read-only, its ellipsis opens the staff chooser
    DeptBefore,    // 调前部门: read-only, its ellipsis opens the department chooser
    DeptAfter,     // 调后部门: the same, and the choice moves the staff member
};

struct RecordField {
    QString name;
    QString title;
};

struct RecordEditor {
    RecordEditor(const char *caption, const char *field, RecordEditorKind kind = RecordEditorKind::Text,
                 int codeCategory = 0, const QStringList &items = {})
        : caption(QString::fromUtf8(caption)), field(QString::fromUtf8(field)), kind(kind),
          codeCategory(codeCategory), items(items)
    {
    }
    QString caption;
    QString field;
    RecordEditorKind kind = RecordEditorKind::Text;
    int codeCategory = 0;   // CodeCombo
    QStringList items;      // List
};

// What sets a member apart from the plain record window.
enum class RecordVariant { Plain, Contracts, Transfers };

// One window of the family, as the menu opens it.
struct RecordKind {
    QString className;     // TZYPXGLForm
    QString objectName;    // ZYPXGLForm
    QString caption;       // 职员培训管理
    QString table;         // H_PXJL
    QString queryName;     // PXGLADOQuery
    QString keyDate;       // KSRQ: the field of the range and the one 增加 sets
    QString kindWord;      // 培训记录: toolbar text and export file prefix
    QString report;        // PXJL.rls in Reports
    QString gridName;      // PXGLDBGridEh
    int frozenColumns = 3;
    QString detailHeader;  // 培训信息维护
    QString numberField;   // HTBH: the record's number, where it has one (a conflict names it)
    QList<RecordField> fields;   // the table's fields the window loads, in order (Id, StafferId added)
    QList<RecordEditor> editors; // the detail panel, top to bottom
    QStringList columns;         // the grid, left to right
    QStringList tabOrder;        // editors by field where Tab differs from the panel's order
    RecordVariant variant = RecordVariant::Plain;
};

extern const RecordKind kTraining;
extern const RecordKind kAssessments;
extern const RecordKind kRewards;
extern const RecordKind kTitles;
extern const RecordKind kExaminations;
extern const RecordKind kContracts;
extern const RecordKind kTransfers;

class RecordWindow : public QWidget, public CloseQuery {
    Q_OBJECT

public:
    RecordWindow(const RecordKind &kind, QWidget *parent = nullptr);
    ~RecordWindow() override;

    const RecordKind &kind() const { return m_kind; }
    // False when the lists could not be read (the operator has been told).
    bool isOpened() const { return m_opened; }

    DataSet *RecordQuery = nullptr;     // the records of the range (named after the kind's query)
    DataSet *StafferADOQuery = nullptr; // every staff member; the transfer window edits it
    DataSet *DeptADOQuery = nullptr;    // transfers only: every department
    DataGrid *Grid = nullptr;
    QToolBar *ToolBar = nullptr;
    GridDateEdit *minDateEdit = nullptr;
    GridDateEdit *maxDateEdit = nullptr;
    QComboBox *StateComboBox = nullptr; // contracts only: 所有合同, 有效合同, 失效合同
    QAction *RefreshBtn = nullptr;
    QAction *AppendBtn = nullptr;
    QAction *Delbtn = nullptr;
    QAction *ChangBtn = nullptr;
    QAction *SaveBtn = nullptr;
    QAction *FromExcelBtn = nullptr;    // contracts only
    QAction *ToExcelBtn = nullptr;
    QAction *PrintBtn = nullptr;
    QAction *DisnBtn = nullptr;
    QAction *SetBtn = nullptr;
    QAction *LookUpBtn = nullptr;
    QAction *CloseBtn = nullptr;

    // The detail editor of a field (a QLineEdit, GridDateEdit, QComboBox or QPlainTextEdit).
    QWidget *editor(const QString &field) const { return m_editors.value(field.toLower()); }

    void RefreshBtnClick();
    void AppendBtnClick();
    void DelbtnClick();
    // True when everything is stored (or nothing was pending); "数据存储失败！" otherwise, every
    // change of every cache still pending.
    bool SaveBtnClick();
    void ChangBtnClick();
    void LookUpBtnClick();
    void SetBtnClick();
    void ToExcelBtnClick();
    void PrintBtnClick();
    void DisnBtnClick();
    void FromExcelBtnClick();
    void CloseBtnClick();

    // 职员编号 typed and left: the staff member with that number, or none.
    void StaffCodeEntered(const QString &text);
    // The staff member the chooser gave (also the department before, for transfers).
    void AssignStaffer(const QString &id, const QString &deptLvCode);
    // Transfers: the department before / after the transfer; the latter moves the staff member
    // in the staff cache.
    void AssignDeptBefore(const QString &lvCode);
    void AssignDeptAfter(const QString &id, const QString &lvCode);

    // What 打印 and 设计 do before they show the report: the six links bound to the records and
    // the template loaded into MyRMGridReport; for 打印 also "cxrq", the range (and contract
    // state) of the last successful load.
    void PrepareGridReport(bool forPrint);

    bool hasPendingUpdates() const;
    bool mayClose() override;

    // Tests replace the modal import dialog's run (default: exec()).
    static std::function<void(TFromExcelForm &)> &importRunner();
    // The background of a contract whose end date is today or past (the legend's 失效合同).
    static QColor expiredColor();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void buildFields();
    void buildToolBar();
    void buildGrid();
    QWidget *buildDetailPanel();
    bool FormCreate();
    bool load(const QDate &minDate, const QDate &maxDate);
    void UpdateEditState();
    void showCurrent();
    bool writeEditor(const RecordEditor &e, const QVariant &value);
    bool commitEditors();
    // commitEditors() for a command the operator gave: a refused value is told again.
    bool commandCommits();
    bool eventFilter(QObject *watched, QEvent *event) override;
    void fillCodeLists();
    void discardStaffMoves();
    // The save's checks: a record's staff member must exist; transfers follow the departments.
    bool restrictedScope() const;
    QString stafferText(const QString &stafferId) const;
    void followDeptCodes();
    void readDepartments();
    void followDepartments();
    QString stateText() const;
    QString reportPath() const;
    QString conflictName(const ConflictRow &row) const;

    const RecordKind &m_kind;
    bool m_opened = false;
    bool m_showing = false;        // the editors are being filled from the current record
    bool m_refusing = false;       // a refused value is being told: the editor losing the focus to the message adds nothing
    // The editor holding a refused value and the record it was typed for: showing that record
    // again leaves the refused text in it.
    QWidget *m_refusedEditor = nullptr;
    int m_refusedRecord = -1;
    QString m_refusedText;
    bool m_committing = false;     // commitEditors() runs: a refused value is tried again
    QString m_loadedRangeText;
    QHash<QString, QWidget *> m_editors;   // lower-case field name -> editor
    QList<QWidget *> m_switched;           // the editors UpdateEditState turns on and off
};

class TZYPXGLForm : public RecordWindow {   // 职员培训管理
    Q_OBJECT
public:
    explicit TZYPXGLForm(QWidget *parent = nullptr) : RecordWindow(kTraining, parent) {}
};
class TZYKHGLForm : public RecordWindow {   // 考核管理
    Q_OBJECT
public:
    explicit TZYKHGLForm(QWidget *parent = nullptr) : RecordWindow(kAssessments, parent) {}
};
class TZYJCGLForm : public RecordWindow {   // 奖惩管理
    Q_OBJECT
public:
    explicit TZYJCGLForm(QWidget *parent = nullptr) : RecordWindow(kRewards, parent) {}
};
class TZCPDGLForm : public RecordWindow {   // 职称评定管理
    Q_OBJECT
public:
    explicit TZCPDGLForm(QWidget *parent = nullptr) : RecordWindow(kTitles, parent) {}
};
class TZYTJGLForm : public RecordWindow {   // 职员体检管理
    Q_OBJECT
public:
    explicit TZYTJGLForm(QWidget *parent = nullptr) : RecordWindow(kExaminations, parent) {}
};
class TRSHTGLForm : public RecordWindow {   // 人事合同管理
    Q_OBJECT
public:
    explicit TRSHTGLForm(QWidget *parent = nullptr) : RecordWindow(kContracts, parent) {}
};
class TZYDDGLForm : public RecordWindow {   // 职员调动管理
    Q_OBJECT
public:
    explicit TZYDDGLForm(QWidget *parent = nullptr) : RecordWindow(kTransfers, parent) {}
};
