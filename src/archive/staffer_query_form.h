#pragma once

// 职员档案查询: the read-only twin of the staff archive window, for looking staff up: the
// department tree of the operator's subtree, the staff of the chosen department and state as
// the database holds them, each staff member's record, pictures and sub-records; find, column
// settings and Excel export. It edits and saves nothing.

#include <QList>
#include <QString>
#include <QWidget>

class ArchivePrinting;
class DataGrid;
class DataSet;
class DataTreeView;
class DetailPanel;
class PictureBox;
class QAction;
class QComboBox;
class QLabel;
class QTabWidget;
class QToolBar;
struct SubRecordKind;

class TStafferQueryForm : public QWidget {
    Q_OBJECT

public:
    explicit TStafferQueryForm(QWidget *parent = nullptr);
    ~TStafferQueryForm() override;

    // False when the lists could not be read (the operator has been told).
    bool isOpened() const { return m_opened; }

    // One sub-record tab (SubRecordKinds() order): its list of the current staff member and grid.
    struct SubRecordTab {
        const SubRecordKind *kind = nullptr;
        DataSet *query = nullptr;
        DataGrid *grid = nullptr;
    };

    DataSet *DeptADOQuery = nullptr;      // the operator's subtree, read once
    DataSet *StafferADOQuery = nullptr;   // the staff of the selected subtree and state
    DataSet *PhotoADOQuery = nullptr;     // the pictures of the staff viewed so far
    QList<SubRecordTab> subRecords;

    DataTreeView *DeptdxDBTreeView = nullptr;
    DataGrid *StafferDBGridEh = nullptr;
    QTabWidget *StafferPageControl = nullptr;
    DetailPanel *StafferPanel = nullptr;
    PictureBox *PhotoImage = nullptr;
    PictureBox *LeftImage = nullptr;
    PictureBox *RightImage = nullptr;
    QLabel *Labelgl = nullptr;
    QLabel *Labeldwgl = nullptr;
    QList<QLabel *> MyLabels;        // MyLabel1 … MyLabel21
    QList<QWidget *> MyDBTextEdits;  // MyDBTextEdit1 … MyDBTextEdit21

    QToolBar *ToolBar = nullptr;
    QComboBox *StateBarCombo = nullptr;
    QAction *LookUpBtn = nullptr;
    QAction *SetBtn = nullptr;
    QAction *ToExcelBtn = nullptr;
    QAction *PrintBtn = nullptr;          // 打印: its submenu and commands are Printing's
    QAction *CloseBtn = nullptr;
    ArchivePrinting *Printing = nullptr;

    // The department whose subtree is listed, and the LIKE pattern of the state ("%%": all).
    QString CurLvCode;
    QString StatePattern;

    SubRecordTab *subRecord(const QString &name);

    void DeptdxDBTreeViewChange();
    void StateBarComboChange();
    void StafferADOQueryAfterScroll();
    void LookUpBtnClick();
    void SetBtnClick();
    void ToExcelBtnClick();
    void CloseBtnClick();
    // Shows a picture (Photo, Lefthand or Righthand) of the current staff member, read from the
    // database once per staff member. False when the read failed (it was told).
    bool ShowPicture(const QString &name, PictureBox *image);

private:
    bool FormCreate();
    // The department window saved: the tree and the list as stored now.
    void followDepartments();
    void buildDataSets();
    void buildToolBar();
    void buildLayout();
    QWidget *buildSubRecordTab(SubRecordTab &tab);
    void openStaff();
    QString currentStafferId() const;

    bool m_opened = false;
    bool Ready = false;
};
