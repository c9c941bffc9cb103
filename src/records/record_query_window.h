#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QWidget>

class DataGrid;
class DataSet;
class GridDateEdit;
class QAction;
class QComboBox;
class QLabel;
class QToolBar;

// 人事工作查询: the seven read-only lists of HR work records (contracts, training, assessments,
// rewards and penalties, professional titles, transfers, physical examinations) for a range of
// dates, each record beside its staff member's number, name, sex, birth date and department.
// The operator sorts, filters, hides columns, finds, exports to Excel and prints through the
// kind's grid-report template. One class, driven by one row per kind (RecordQueryKind).

// One field of a query's result. A field without a caption takes its caption, type and size
// from the schema's table dictionary (the record table's column of that name).
struct QueryField {
    const char *name;
    const char *caption = nullptr;   // null: the dictionary's; "" for an untitled field
    bool column = true;              // shown in the grid; false: a field only
    bool titleButton = true;         // the title sorts
};

// The statement a kind lists its rows with.
enum class QueryStatement {
    StaffAndDept,   // the record, its staff member and his department (inner joins)
    Transfers,      // the record and its staff member; the departments before and after by level code
};

struct RecordQueryKind {
    const char *className;   // TZYKHCXForm
    const char *caption;     // window title
    const char *table;       // H_KPJL
    const char *keyDate;     // the column the range selects on
    const char *orderBy;     // the order clause's terms
    const char *kindWord;    // toolbar text and export file name: 考核记录
    const char *report;      // the grid-report template in Reports: KHJL.rls
    const char *queryName;   // component names: KPJLADOQuery, KHGLDBGridEh
    const char *gridName;
    int frozen;              // leading columns that stay when the grid scrolls sideways
    QueryStatement statement;
    QList<QueryField> fields;   // in the grid's order; Id and StafferId come first on their own
    bool contractState = false; // the contract window's state combo and row colours
};

class RecordQueryWindow : public QWidget {
    Q_OBJECT

public:
    explicit RecordQueryWindow(const RecordQueryKind &kind, QWidget *parent = nullptr);
    ~RecordQueryWindow() override;

    const RecordQueryKind &kind() const { return m_kind; }

    DataSet *RecordQuery = nullptr;      // named after the kind (KPJLADOQuery ...)
    DataGrid *RecordGrid = nullptr;      // named after the kind (KHGLDBGridEh ...)
    QToolBar *ToolBar = nullptr;
    GridDateEdit *minDateEdit = nullptr;
    GridDateEdit *maxDateEdit = nullptr;
    QLabel *KindLabel = nullptr;         // " 的考核记录 "
    QComboBox *StateComboBox = nullptr;  // contracts only: 所有合同, 有效合同, 失效合同
    QAction *RefreshBtn = nullptr;
    QAction *ToExcelBtn = nullptr;
    QAction *PrintBtn = nullptr;
    QAction *DisnBtn = nullptr;
    QAction *SetBtn = nullptr;
    QAction *LookUpBtn = nullptr;
    QAction *CloseBtn = nullptr;

    // Tests the range's texts and loads it; a text that is no date is reported and the list
    // stays as it was.
    void RefreshBtnClick();
    void ToExcelBtnClick();
    void PrintBtnClick();
    void DisnBtnClick();
    void SetBtnClick();
    void LookUpBtnClick();
    void CloseBtnClick();

    // The contract window's row colours: none for a contract without an end date, the border
    // colour for one that has ended, ivory for one still running.
    QColor contractRowColor(int viewRow) const;
    // What 打印 and 设计 do before they show the report: the six links bound to the records and
    // the template loaded into MyRMGridReport; for 打印 also "cxrq", the range (and contract
    // state) of the last successful load.
    void PrepareGridReport(bool forPrint);
    // What the report's "cxrq" says: the range (and contract state) of the last load.
    QString loadedRangeText() const { return m_loadedRangeText; }

private:
    void buildToolBar();
    void buildGrid();
    void FormCreate();
    // Loads the range; on a database error the list is left closed and empty.
    void load(const QDate &from, const QDate &to);
    QString statement() const;

    const RecordQueryKind &m_kind;
    QString m_loadedRangeText;
};

// The seven windows, one a kind: contracts (人事合同查询), training (职员培训), assessments
// (职员考核查询), rewards and penalties (奖惩查询), professional titles (职称评定查询), transfers
// (职员调动查询) and physical examinations (职员体检).
class TRSHTCXForm : public RecordQueryWindow { public: explicit TRSHTCXForm(QWidget *parent = nullptr); };
class TZYPXCXForm : public RecordQueryWindow { public: explicit TZYPXCXForm(QWidget *parent = nullptr); };
class TZYKHCXForm : public RecordQueryWindow { public: explicit TZYKHCXForm(QWidget *parent = nullptr); };
class TZYJCCXForm : public RecordQueryWindow { public: explicit TZYJCCXForm(QWidget *parent = nullptr); };
class TZCPDCXForm : public RecordQueryWindow { public: explicit TZCPDCXForm(QWidget *parent = nullptr); };
class TZYDDCXForm : public RecordQueryWindow { public: explicit TZYDDCXForm(QWidget *parent = nullptr); };
class TZYTJCXForm : public RecordQueryWindow { public: explicit TZYTJCXForm(QWidget *parent = nullptr); };
