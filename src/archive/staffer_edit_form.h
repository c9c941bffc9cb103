#pragma once

// 职员档案管理: the clerk's main window, in which he keeps the staff archive of his department
// subtree: the department tree, the staff list with its state filter, the staff member's record,
// custom attributes, texts, photograph and palm prints, and his eleven kinds of sub-records.
// Everything is edited in the caches and written by 保存 in one transaction.

#include "close_query.h"

#include <QHash>
#include <QList>
#include <QStringList>
#include <QWidget>

class ArchivePrinting;
class DataGrid;
class DataSet;
class DataTreeView;
class DetailPanel;
class GridEditFinisher;
class PictureBox;
class QAction;
class QComboBox;
class QLabel;
class QTabWidget;
class QToolBar;
class QPushButton;
struct SubRecordKind;
class SaveTransaction;
struct ConflictRow;

class TStafferEditForm : public QWidget, public CloseQuery {
    Q_OBJECT

public:
    explicit TStafferEditForm(QWidget *parent = nullptr);
    ~TStafferEditForm() override;

    // False when the lists could not be read (the operator has been told).
    bool isOpened() const { return m_opened; }

    // One sub-record tab: its list, grid and buttons (SubRecordKinds() order).
    struct SubRecordTab {
        const SubRecordKind *kind = nullptr;
        DataSet *query = nullptr;
        DataGrid *grid = nullptr;
        QPushButton *appendButton = nullptr;
        QPushButton *deleteButton = nullptr;
        GridEditFinisher *editing = nullptr;
        // The staff member of each row as loaded (a number by bookmark), so that following the
        // current staff member does not read every row's StafferId; rows added later (bookmarks
        // past the list) are told by their value.
        QHash<QString, int> stafferNumbers;
        QList<int> stafferOfRow;
    };

    DataSet *DeptADOQuery = nullptr;      // the operator's subtree
    DataSet *DeptBADOQuery = nullptr;     // all departments
    DataSet *StafferADOQuery = nullptr;   // the staff of the operator's subtree
    DataSet *PhotoADOQuery = nullptr;     // the picture cache
    QList<SubRecordTab> subRecords;       // the eleven sub-record tabs

    DataTreeView *DeptdxDBTreeView = nullptr;
    DataGrid *StafferDBGridEh = nullptr;
    QTabWidget *StafferPageControl = nullptr;
    DetailPanel *StafferPanel = nullptr;   // every editor bound to the staff row
    PictureBox *PhotoImage = nullptr;
    PictureBox *LeftImage = nullptr;
    PictureBox *RightImage = nullptr;
    QLabel *Labelgl = nullptr;
    QLabel *Labeldwgl = nullptr;
    QList<QLabel *> MyLabels;           // MyLabel1 … MyLabel21
    QList<QComboBox *> MyDBComboBoxes;  // MyDBComboBox1 … MyDBComboBox21

    QToolBar *ToolBar = nullptr;
    QComboBox *StateBarCombo = nullptr;
    QAction *AppendBtn = nullptr;
    QAction *Delbtn = nullptr;
    QAction *ChangBtn = nullptr;
    QAction *SaveBtn = nullptr;
    QAction *FromExcelBtn = nullptr;
    QAction *ToExcelBtn = nullptr;
    QAction *PrintBtn = nullptr;          // 打印: its submenu and commands are Printing's
    QAction *SetBtn = nullptr;
    QAction *LookUpBtn = nullptr;
    QAction *CloseBtn = nullptr;
    ArchivePrinting *Printing = nullptr;

    // The tab of a kind by its name ("GZJL"); nullptr for an unknown name.
    SubRecordTab *subRecord(const QString &name);

    void DeptdxDBTreeViewChange();
    void StateBarComboChange();
    void StafferADOQueryAfterScroll();
    void AppendBtnClick();
    void DelbtnClick();
    void DeptNameDBButtonEditPropertiesButtonClick();
    void ToExcelBtnClick();
    void FromExcelBtnClick();
    void SetBtnClick();
    void LookUpBtnClick();
    void ChangBtnClick();
    // True when everything is stored (or nothing was pending); a failure says "保存失败！" and
    // leaves every change pending.
    bool SaveBtnClick();
    void CloseBtnClick();
    void subRecordAppend(SubRecordTab &tab);
    void subRecordDelete(SubRecordTab &tab);

    // The pictures of the current staff member: fetched once into the cache, shown; loaded from
    // a JPEG file, written to a file, cleared. `name` is Photo, Lefthand or Righthand. Showing
    // is false when the pictures could not be read (the operator has been told).
    bool ShowPicture(const QString &name, PictureBox *image);
    void LoadPictureFromFile(const QString &name, PictureBox *image);
    void SavePictureToFile(PictureBox *image);
    void ClearPicture(const QString &name, PictureBox *image);

    // The staff number 增加 gives in the current department: the department's number and the
    // next four-digit number that no staff row (cached or stored) uses yet.
    QString nextStafferCode();
    // Unsaved changes in any list, or a picture loaded or cleared since the last save.
    bool hasPendingUpdates() const;
    bool mayClose() override;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    bool FormCreate();
    void buildDataSets();
    void buildLayout();
    void buildToolBar();
    QWidget *buildSubRecordTab(SubRecordTab &tab);
    void fillCodedEditors();
    void applyStafferFilter(const QString &deptLvCode);
    void UpdateEditState();
    void updateSubRecordButtons(SubRecordTab &tab);
    static void indexLoadedRows(SubRecordTab &tab);
    void moveAfterTransfer();
    // Finishes every editor and grid before a save: typed rows are posted, untouched new rows dropped.
    bool finishEditing();   // false when a value was refused
    // A value refused in a field of the record or a cell of a sub-record list holds whatever
    // would leave it (another staff member or department, 增加, 删除, a close): told once a
    // try, its tab brought forward and its editor given the focus. True while one waits.
    bool refusedValueWaits();
    // The same for a command the operator gave: a new try, told again.
    bool commandWaits();
    // The pictures the operator changed since they were read, each checked against what was read.
    void writePictures(SaveTransaction &save);
    // After a successful save: what was written is what is stored now.
    void picturesSaved();
    // The stored picture of a conflict row, in place of the operator's own.
    void takeStoredPicture(const ConflictRow &row);
    // How the window names a row in conflict: 职员编号 and 姓名, and what of him.
    QString conflictName(const ConflictRow &row) const;
    // The save's checks: names as the window knows them, the staff rows being deleted and the
    // records that go with them.
    QString deptName(const QString &deptId) const;
    QString stafferText(const QString &stafferId) const;
    QStringList deletedStaffIds() const;
    void deleteRecordsOf(const QStringList &stafferIds);
    // The department window saved: the tree and the staff rows' department codes as stored now.
    void followDepartments();
    int pictureRow(const QString &id);   // bookmark of the cache row; -1 when none
    QString currentStafferId() const;

    bool m_opened = false;
    bool Ready = false;
    bool m_saving = false;
    int m_stateIndex = 0;   // the state combo's item that filters the list
    bool m_followPending = false;   // the list moved while its controls were disabled
    GridEditFinisher *m_stafferEditing = nullptr;
    // The pictures as read from the database (or last written), by staff Id: Photo, Lefthand,
    // Righthand. A staff member not read yet has none stored.
    QHash<QString, QVariantList> m_readPictures;
};
