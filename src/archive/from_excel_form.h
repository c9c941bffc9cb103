#pragma once

// 数据导入: imports the active sheet of an Excel workbook into departments, staff or contracts,
// taking each field from the sheet column its rule (S_SJDRGZ) names; the operator can view and
// edit the sheet, adjust the rules, check the data and import it.
//
// How a window opens it:
//     TFromExcelForm form(this);
//     form.setWindowTitle("导入组织机构数据");
//     form.TableName = "H_Depart";            // or "H_Staffer", "H_HTGL"
//     form.OpenImportRules();
//     form.ImportDone = 0;
//     form.exec();
//     if (form.ImportDone == 1) { ...reload the window's own data... }

#include <QDialog>
#include <QHash>
#include <QString>
#include <QStringList>

class DataGrid;
class DataSet;
class GridEditFinisher;
struct ImportTable;
class QAction;
class QLabel;
class QProgressBar;
class QToolBar;
class Sheet;
class SheetView;
class Workbook;

class TFromExcelForm : public QDialog {
    Q_OBJECT

public:
    explicit TFromExcelForm(QWidget *parent = nullptr);
    ~TFromExcelForm() override;

    // Set by the caller before OpenImportRules: "H_Depart", "H_Staffer" or "H_HTGL".
    QString TableName;
    // 0 or 1: the caller sets 0; 导入数据 leaves 1 (the caller then reloads), 放弃返回 0.
    int ImportDone = 0;
    // The workbook last opened or saved; empty while none is loaded. Read only for callers.
    QString FileName;
    // The sheet passed the checks since it was loaded, edited, or a rule changed.
    bool Validated = false;
    // Sheet rows taking part, the header row included, as the last check found them.
    int DataRowCount = 0;

    // Reads the rules of TableName. False when they could not be read (the operator was told).
    bool OpenImportRules();

    // Loads a workbook as 打开文件 does once a file is chosen. A workbook that cannot be read is
    // reported; the previous sheet and FileName then stay. True when it was loaded.
    bool LoadWorkbook(const QString &path);
    // The loaded workbook with the operator's edits.
    const Workbook &workbook() const;

    // The displayed text of a cell of the active sheet (column and row counted from 0).
    QString GetCellText(int column, int row) const;

    // The check of TableName (nothing while no workbook is loaded); sets Validated and
    // DataRowCount and reports the first failure.
    void CheckData();
    void CheckDeptData();
    void CheckStafferData();
    void CheckContractData();

    // The import of TableName, checking first when Validated is false. True when the dialog is
    // to close (imported, or nothing to do, or stopped after its message); false when a rule's
    // column number was refused (it waits in its cell) or the staging table could not be emptied,
    // which keep the dialog open.
    bool ImportData();
    bool ImportDeptData();
    bool ImportStafferData();
    bool ImportContractData();

    // The column (counted from 1) a field is taken from: its rule, else its default; 0 when
    // the field has no column.
    int FieldColumn(const QString &field) const;

    // Components, named as the callers and tests find them.
    DataSet *SJDRGZADOQuery = nullptr;   // the rules of TableName, edited in place
    DataGrid *SJDRGZGridEh = nullptr;
    SheetView *MySpreadSheet = nullptr;
    QWidget *MyProgressPanel = nullptr;
    QLabel *SMPanel = nullptr;
    QProgressBar *MyProgressBar = nullptr;
    QToolBar *ToolBar = nullptr;
    QAction *OpenFileBtn = nullptr;
    QAction *SaveFileBtn = nullptr;
    QAction *SaveSZBtn = nullptr;
    QAction *TestBtn = nullptr;
    QAction *SaveDBBtn = nullptr;
    QAction *CloseBtn = nullptr;

    void OpenFileBtnClick();
    // Saves the workbook back to FileName when that file held nothing the writer cannot keep
    // (a workbook the program wrote, or one saved from here); otherwise, and while none was
    // opened, through the save dialog, which proposes a free name beside the opened file. A
    // file chosen there that exists is replaced only after a question, which for the opened
    // file names what it would lose ("公式、格式"). True when the workbook was written.
    bool SaveFileBtnClick();
    // True when the rules were stored; "保存失败！" otherwise, the edits staying pending. A column
    // number refused in its cell is told instead, and nothing is saved.
    bool SaveSZBtnClick();
    void TestBtnClick();
    void SaveDBBtnClick();
    void CloseBtnClick();

protected:
    void closeEvent(QCloseEvent *event) override;
    void reject() override;

private:
    const Sheet &activeSheet() const;
    QHash<QString, int> fieldColumns(const ImportTable &table) const;
    void runCheck(const ImportTable &table);
    bool runImport(const ImportTable &table);
    void beginWork(const QString &caption);
    void endWork();
    void showProgress(int percent);
    bool finishRuleEdit();   // false when a column number was refused (told)

    GridEditFinisher *m_ruleEditing = nullptr;
    bool m_savesInPlace = false;   // writing over FileName loses nothing it holds
    QStringList m_lost;            // what writing over FileName would lose, in words
    bool m_busy = false;   // a check or import is running
};
