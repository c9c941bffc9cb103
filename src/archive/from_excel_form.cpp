/*
 * A modal dialog that loads an .xls workbook into a sheet view and holds, for each field of the
 * table named by TableName, the sheet column to read. Those column rules are stored in S_SJDRGZ.
 * The dialog checks the active sheet and imports it through ExcelImport. Validated and
 * DataRowCount carry a passed check over to the import; editing a cell or a column rule clears
 * Validated, so the import checks again first. beginWork and endWork bracket each check and
 * import: they disable the toolbar, grid and sheet and set m_busy, which closeEvent and reject use
 * to keep the dialog open meanwhile.
 */
#include "from_excel_form.h"

#include "dialog_frame.h"

#include "excel_import.h"

#include "app_context.h"
#include "data_grid.h"
#include "data_set.h"
#include "file_dialogs.h"
#include "grid_edit_finisher.h"
#include "grid_title_sort.h"
#include "prompter.h"
#include "save_failure.h"
#include "save_transaction.h"
#include "update_conflict.h"
#include "sheet_error.h"
#include "sheet_view.h"
#include "ui_services.h"
#include "workbook.h"
#include "xls_reader.h"
#include "xls_writer.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QScopeGuard>
#include <QSplitter>
#include <QToolBar>
#include <QVBoxLayout>

TFromExcelForm::TFromExcelForm(QWidget *parent)
    : QDialog(parent, CloseBoxDialogFlags() | Qt::WindowMaximizeButtonHint)
{
    setObjectName(QStringLiteral("FromExcelForm"));
    setWindowTitle(QStringLiteral("数据导入"));
    setModal(true);

    // The rules dataset marks Id, TabelName, ZDMC and ZDMS read-only, so DRLH, the column number,
    // is the only field the clerk can change.
    SJDRGZADOQuery = new DataSet(this);
    SJDRGZADOQuery->setObjectName(QStringLiteral("SJDRGZADOQuery"));
    SJDRGZADOQuery->addField(QStringLiteral("Id"), QMetaType::QString, 10).setReadOnly(true);
    SJDRGZADOQuery->addField(QStringLiteral("TabelName"), QMetaType::QString, 20).setReadOnly(true);
    SJDRGZADOQuery->addField(QStringLiteral("ZDMC"), QMetaType::QString, 20).setReadOnly(true);
    SJDRGZADOQuery->addField(QStringLiteral("ZDMS"), QMetaType::QString, 20).setLabel(QStringLiteral("字段名称")).setReadOnly(true);
    SJDRGZADOQuery->addField(QStringLiteral("DRLH"), QMetaType::Int).setLabel(QStringLiteral("对应列号"));

    ToolBar = new QToolBar(this);
    ToolBar->setObjectName(QStringLiteral("ToolBar"));
    ToolBar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    const auto button = [this](const char *name, const QString &caption, QStyle::StandardPixmap icon) {
        QAction *a = ToolBar->addAction(style()->standardIcon(icon), caption);
        a->setObjectName(QString::fromLatin1(name));
        return a;
    };
    OpenFileBtn = button("OpenFileBtn", QStringLiteral("打开文件"), QStyle::SP_DialogOpenButton);
    SaveFileBtn = button("SaveFileBtn", QStringLiteral("保存文件"), QStyle::SP_DialogSaveButton);
    SaveSZBtn = button("SaveSZBtn", QStringLiteral("保存设置"), QStyle::SP_FileDialogDetailedView);
    TestBtn = button("TestBtn", QStringLiteral("数据效验"), QStyle::SP_DialogApplyButton);
    SaveDBBtn = button("SaveDBBtn", QStringLiteral("导入数据"), QStyle::SP_ArrowDown);
    ToolBar->addSeparator();
    CloseBtn = button("CloseBtn", QStringLiteral("放弃返回"), QStyle::SP_DialogCloseButton);

    // The grid drops its default columns and shows only the field label and its column number.
    SJDRGZGridEh = new DataGrid(this);
    SJDRGZGridEh->setObjectName(QStringLiteral("SJDRGZGridEh"));
    SJDRGZGridEh->setDataSet(SJDRGZADOQuery);
    SJDRGZGridEh->clearColumns();
    SJDRGZGridEh->addColumn(QStringLiteral("ZDMS"), {}, 110);
    SJDRGZGridEh->addColumn(QStringLiteral("DRLH"), {}, 70);
    // finishRuleEdit uses this to commit a column number still open in the grid's editor.
    m_ruleEditing = new GridEditFinisher(SJDRGZGridEh);

    MySpreadSheet = new SheetView(this);
    MySpreadSheet->setObjectName(QStringLiteral("MySpreadSheet"));
    // The sheet shows what the check reads.
    MySpreadSheet->setDisplayLocale(QLocale());

    auto *splitter = new QSplitter(Qt::Horizontal, this);
    splitter->setObjectName(QStringLiteral("Splitter"));
    splitter->addWidget(SJDRGZGridEh);
    splitter->addWidget(MySpreadSheet);
    splitter->setChildrenCollapsible(false);
    splitter->setStretchFactor(0, 0);
    // With stretch 0 on the grid and 1 on the sheet, resizing the window widens only the sheet.
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({220, 580});

    MyProgressPanel = new QWidget(this);
    MyProgressPanel->setObjectName(QStringLiteral("MyProgressPanel"));
    SMPanel = new QLabel(MyProgressPanel);
    SMPanel->setObjectName(QStringLiteral("SMPanel"));
    MyProgressBar = new QProgressBar(MyProgressPanel);
    MyProgressBar->setObjectName(QStringLiteral("MyProgressBar"));
    MyProgressBar->setRange(0, 100);
    auto *progressLayout = new QHBoxLayout(MyProgressPanel);
    progressLayout->addWidget(SMPanel);
    progressLayout->addWidget(MyProgressBar, 1);
    // Hidden until beginWork shows it for a check or an import.
    MyProgressPanel->hide();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(ToolBar);
    layout->addWidget(splitter, 1);
    layout->addWidget(MyProgressPanel);
    resize(800, 560);

    connect(OpenFileBtn, &QAction::triggered, this, &TFromExcelForm::OpenFileBtnClick);
    connect(SaveFileBtn, &QAction::triggered, this, &TFromExcelForm::SaveFileBtnClick);
    connect(SaveSZBtn, &QAction::triggered, this, &TFromExcelForm::SaveSZBtnClick);
    connect(TestBtn, &QAction::triggered, this, &TFromExcelForm::TestBtnClick);
    connect(SaveDBBtn, &QAction::triggered, this, &TFromExcelForm::SaveDBBtnClick);
    connect(CloseBtn, &QAction::triggered, this, &TFromExcelForm::CloseBtnClick);
    connect(SJDRGZGridEh, &DataGrid::titleBtnClick, this,
            [this](int, GridColumn *column) { GridTitleSort(SJDRGZGridEh, column); });
    // A changed cell may change what the check read, so a passed check no longer holds.
    connect(MySpreadSheet, &SheetView::cellEdited, this, [this] { Validated = false; });
    // A passed check holds for the rules it ran with; another column must be checked again.
    connect(SJDRGZADOQuery, &DataSet::fieldChanged, this, [this] { Validated = false; });
}

TFromExcelForm::~TFromExcelForm() = default;

// Closes first, so the dataset is reopened with the rules of the current TableName in ID order. A
// DbError is shown and gives false.
bool TFromExcelForm::OpenImportRules()
{
    try {
        SJDRGZADOQuery->close();
        SJDRGZADOQuery->open(AppDb(), QStringLiteral("select * from S_SJDRGZ where TabelName=:TabelName order by ID"),
                             {{QStringLiteral("TabelName"), TableName}});
    } catch (const DbError &e) {
        UiServices::prompter().error(e.message());
        return false;
    }
    return true;
}

bool TFromExcelForm::LoadWorkbook(const QString &path)
{
    // Reads into a local Workbook, so a failed read leaves the shown workbook, FileName and
    // Validated as they were.
    Workbook loaded;
    try {
        loaded = XlsReader::read(path);
    } catch (const SheetError &e) {
        UiServices::prompter().error(e.message());
        return false;
    }
    MySpreadSheet->setWorkbook(loaded);
    Validated = false;
    FileName = path;
    // The file may be written over only when the reader reported no losses. m_lost keeps the names
    // of the losses for the replace question in SaveFileBtnClick.
    m_savesInPlace = !loaded.losses();
    m_lost = Workbook::lossNames(loaded.losses());
    return true;
}

const Workbook &TFromExcelForm::workbook() const
{
    return MySpreadSheet->workbook();
}

const Sheet &TFromExcelForm::activeSheet() const
{
    // A static empty sheet stands in when the workbook has no sheets, so the returned reference
    // outlives the call either way.
    static const Sheet none;
    const Workbook &book = workbook();
    return book.sheetCount() > 0 ? book.sheet(book.activeSheet()) : none;
}

QString TFromExcelForm::GetCellText(int column, int row) const
{
    return ExcelImport::cellText(activeSheet(), column, row, QLocale());
}

// Scans every rule row whose trimmed ZDMC matches the field, ignoring case. Among them it keeps
// the one with the smallest Id, compared as text.
int TFromExcelForm::FieldColumn(const QString &field) const
{
    // The rule of the field; of several, the first in Id order.
    int column = -1;
    QString ruleId;
    if (SJDRGZADOQuery->isOpen()) {
        const int nameField = SJDRGZADOQuery->fieldIndex(QStringLiteral("ZDMC"));
        const int idField = SJDRGZADOQuery->fieldIndex(QStringLiteral("Id"));
        const int columnField = SJDRGZADOQuery->fieldIndex(QStringLiteral("DRLH"));
        for (int row = 0; row < SJDRGZADOQuery->count(); ++row) {
            if (SJDRGZADOQuery->valueAt(row, nameField).toString().trimmed().compare(field, Qt::CaseInsensitive) != 0)
                continue;
            const QString id = SJDRGZADOQuery->valueAt(row, idField).toString();
            // column < 0 means no matching rule has been seen yet.
            if (column < 0 || id < ruleId) {
                ruleId = id;
                // A negative or empty DRLH becomes 0, which ExcelImport reads as no column. A
                // stored rule therefore wins over the default even when it names no column.
                column = qMax(0, SJDRGZADOQuery->valueAt(row, columnField).toInt());
            }
        }
    }
    // With no matching rule, or with the rules closed, the table's default column from
    // DefaultImportColumn is used.
    return column >= 0 ? column : DefaultImportColumn(TableName, field);
}

// Keys are lower-cased to match the form that ExcelImport's constructor expects. Every field of
// the table is included, DeptName (which is not staged) as well.
QHash<QString, int> TFromExcelForm::fieldColumns(const ImportTable &table) const
{
    QHash<QString, int> columns;
    for (const ImportField &f : table.fields)
        columns.insert(f.name.toLower(), FieldColumn(f.name));
    return columns;
}

// Does nothing when no file is loaded or when TableName is not one of the three tables.
void TFromExcelForm::CheckData()
{
    if (FileName.isEmpty())
        return;
    if (TableName.compare(QLatin1String("H_Depart"), Qt::CaseInsensitive) == 0)
        CheckDeptData();
    else if (TableName.compare(QLatin1String("H_Staffer"), Qt::CaseInsensitive) == 0)
        CheckStafferData();
    else if (TableName.compare(QLatin1String("H_HTGL"), Qt::CaseInsensitive) == 0)
        CheckContractData();
}

void TFromExcelForm::CheckDeptData()
{
    // H_Depart, H_Staffer and H_HTGL are all in FindImportTable's list, so the pointer is non-null
    // here and in the calls below.
    runCheck(*FindImportTable(QStringLiteral("H_Depart")));
}

void TFromExcelForm::CheckStafferData()
{
    runCheck(*FindImportTable(QStringLiteral("H_Staffer")));
}

void TFromExcelForm::CheckContractData()
{
    runCheck(*FindImportTable(QStringLiteral("H_HTGL")));
}

// true lets SaveDBBtnClick close the dialog. With no file loaded or an unknown table, true is
// returned without importing anything.
bool TFromExcelForm::ImportData()
{
    if (FileName.isEmpty())
        return true;
    if (TableName.compare(QLatin1String("H_Depart"), Qt::CaseInsensitive) == 0)
        return ImportDeptData();
    if (TableName.compare(QLatin1String("H_Staffer"), Qt::CaseInsensitive) == 0)
        return ImportStafferData();
    if (TableName.compare(QLatin1String("H_HTGL"), Qt::CaseInsensitive) == 0)
        return ImportContractData();
    return true;
}

bool TFromExcelForm::ImportDeptData()
{
    return runImport(*FindImportTable(QStringLiteral("H_Depart")));
}

bool TFromExcelForm::ImportStafferData()
{
    return runImport(*FindImportTable(QStringLiteral("H_Staffer")));
}

bool TFromExcelForm::ImportContractData()
{
    return runImport(*FindImportTable(QStringLiteral("H_HTGL")));
}

void TFromExcelForm::beginWork(const QString &caption)
{
    // m_busy is set before anything else, so closeEvent and reject refuse to close from here on.
    m_busy = true;
    ToolBar->setEnabled(false);
    SJDRGZGridEh->setEnabled(false);
    MySpreadSheet->setEnabled(false);
    SMPanel->setText(caption);
    MyProgressBar->setValue(0);
    MyProgressPanel->show();
}

void TFromExcelForm::endWork()
{
    MyProgressPanel->hide();
    MySpreadSheet->setEnabled(true);
    SJDRGZGridEh->setEnabled(true);
    ToolBar->setEnabled(true);
    m_busy = false;
}

void TFromExcelForm::showProgress(int percent)
{
    // An unchanged percent returns early, so events are pumped only when the bar moves rather than
    // once per row.
    if (percent == MyProgressBar->value())
        return;
    MyProgressBar->setValue(percent);
    // The window repaints and moves while a long sheet is worked through; its buttons wait.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TFromExcelForm::runCheck(const ImportTable &table)
{
    // Before the rules grid is switched off, which would take the focus from a refused cell.
    if (!finishRuleEdit())
        return;
    beginWork(QStringLiteral("数据效验"));
    // The guard runs endWork on every return path, the DbError return included.
    const auto done = qScopeGuard([this] { endWork(); });
    // Cleared before the check, so a check that throws or fails leaves the import blocked.
    Validated = false;
    ExcelImport::CheckResult result;
    try {
        // ExcelImport keeps references to the table and the sheet. Both outlive this block: the
        // table lives in FindImportTable's static list, and the sheet lives in the shown workbook
        // or in activeSheet's static.
        const ExcelImport import(table, activeSheet(), fieldColumns(table), QLocale());
        result = import.check(AppDb(), [this](int percent) { showProgress(percent); });
    } catch (const DbError &e) {
        UiServices::prompter().error(e.message());
        return;
    }
    Validated = result.valid;
    // The row count of the passed check is what runImport later hands to import().
    DataRowCount = result.dataRowCount;
    if (!result.valid)
        UiServices::prompter().warning(result.message);
}

bool TFromExcelForm::runImport(const ImportTable &table)
{
    // A column number refused in its cell waits there: nothing is checked or imported meanwhile.
    if (!finishRuleEdit())
        return false;
    // A sheet not yet checked under the current rules is checked first; the import proceeds only
    // if that check passes.
    if (!Validated) {
        CheckData();
        if (!Validated)
            return true;
    }
    beginWork(QStringLiteral("数据导入"));
    const auto done = qScopeGuard([this] { endWork(); });
    const ExcelImport import(table, activeSheet(), fieldColumns(table), QLocale());
    const auto failure = import.import(AppDb(), DataRowCount, [this](int percent) { showProgress(percent); });
    if (!failure)
        return true;
    UiServices::prompter().error(failure->message);
    // A keepOpen failure gives false, so the dialog stays open; any other failure gives true, and
    // SaveDBBtnClick then closes the dialog.
    return !failure->keepOpen;
}

bool TFromExcelForm::finishRuleEdit()
{
    // A column number still in its editor counts as typed; one the rules refuse is told here.
    try {
        // Only an open rules dataset can have an editor to finish. A DbError from finishing is
        // shown and gives false.
        if (SJDRGZADOQuery->isOpen())
            m_ruleEditing->finish();
    } catch (const DbError &e) {
        UiServices::prompter().error(e.message());
        return false;
    }
    return true;
}

void TFromExcelForm::OpenFileBtnClick()
{
    const QString path = UiServices::fileDialogs().openFile(QStringLiteral("打开"), QStringLiteral("Excel (*.xls)"));
    // An empty path means the clerk cancelled the dialog.
    if (!path.isEmpty())
        LoadWorkbook(path);
}

namespace {

// "名单.xls" -> "名单(2).xls", the first such name in the same folder that no file has.
QString FreeNameBeside(const QString &path)
{
    // A name with no suffix gets "xls". Counting starts at 2: with "名单.xls" and "名单(2).xls" both
    // present, the result is "名单(3).xls".
    const QFileInfo info(path);
    const QString suffix = info.suffix().isEmpty() ? QStringLiteral("xls") : info.suffix();
    for (int n = 2;; ++n) {
        // completeBaseName keeps everything but the last suffix, so "a.b.xls" becomes
        // "a.b(2).xls".
        const QString candidate = info.dir().filePath(QStringLiteral("%1(%2).%3").arg(info.completeBaseName()).arg(n).arg(suffix));
        if (!QFileInfo::exists(candidate))
            return candidate;
    }
}

} // namespace

bool TFromExcelForm::SaveFileBtnClick()
{
    QString path = FileName;
    // When the opened file lost nothing on reading, it is written over directly, without a dialog.
    if (path.isEmpty() || !m_savesInPlace) {
        // The opened file held formulas, other sheets or fonts and formats that the writer
        // does not keep: never written over unasked. The dialog starts on a new name beside
        // it; a file that exists is replaced only when the clerk says so, knowing, for the
        // opened file, what it would lose. No gives the dialog back.
        QString proposed = path.isEmpty() ? QString() : FreeNameBeside(path);
        // Repeats until the clerk cancels, picks a name no file has, or agrees to replace an
        // existing file.
        for (;;) {
            path = UiServices::fileDialogs().saveFileAskingNothing(QStringLiteral("保存"), proposed,
                                                                   QStringLiteral("Excel (*.xls)"));
            if (path.isEmpty())
                return false;
            // A name typed without the extension gets ".xls", for example "list" becomes
            // "list.xls". The existence check below then tests the final name.
            if (!path.endsWith(QLatin1String(".xls"), Qt::CaseInsensitive))
                path += QStringLiteral(".xls");
            const QFileInfo chosen(path);
            if (!chosen.exists())
                break;
            // The question names the losses only when the chosen file is the one opened and the
            // reader reported losses; otherwise it is the plain replace question.
            const bool original = !FileName.isEmpty() && chosen == QFileInfo(FileName) && !m_lost.isEmpty();
            const QString question = original ? QStringLiteral("替换原文件“%1”将丢失其中的%2，要替换吗？")
                                                    .arg(chosen.fileName(), m_lost.join(QStringLiteral("、")))
                                              : QStringLiteral("文件“%1”已存在，要替换吗？").arg(chosen.fileName());
            if (UiServices::prompter().askDestructive(question) == Prompter::Answer::Yes)
                break;
            // After a No, the dialog reopens on the refused name.
            proposed = path;
        }
    }
    try {
        XlsWriter::write(workbook(), path);
    } catch (const SheetError &e) {
        UiServices::prompter().error(e.message());
        return false;
    }
    // From here on the saved file counts as the opened one, so the next save writes to it without
    // asking.
    FileName = path;
    m_savesInPlace = true;   // the file now holds what the writer wrote
    m_lost.clear();
    return true;
}

bool TFromExcelForm::SaveSZBtnClick()
{
    // Needs the rules open and any pending column number committed; otherwise nothing is saved.
    if (!SJDRGZADOQuery->isOpen() || !finishRuleEdit())
        return false;
    try {
        // Writes the dataset's changes to S_SJDRGZ, keyed on Id, in one transaction. On a DbError,
        // TellSaveFailure names conflicting rows by their ZDMS.
        SaveTransaction save(AppDb());
        save.apply(*SJDRGZADOQuery, QStringLiteral("S_SJDRGZ"), {QStringLiteral("Id")});
        save.commit();
    } catch (const DbError &e) {
        SaveFailureHandling how;
        how.name = [](const ConflictRow &row) { return ConflictRowText(row, {QStringLiteral("ZDMS")}); };
        TellSaveFailure(AppDb(), e, QStringLiteral("保存失败！"), how);
        return false;
    }
    return true;
}

void TFromExcelForm::TestBtnClick()
{
    CheckData();
}

void TFromExcelForm::SaveDBBtnClick()
{
    // ImportDone is set to 1 and the dialog accepted whenever ImportData returns true, which
    // includes the cases where it imported nothing.
    if (ImportData()) {
        ImportDone = 1;
        accept();
    }
}

void TFromExcelForm::CloseBtnClick()
{
    // Calls QDialog::reject directly, skipping the m_busy test in this class's reject. The toolbar
    // is disabled while busy, so this button cannot fire during work.
    ImportDone = 0;
    QDialog::reject();
}

void TFromExcelForm::closeEvent(QCloseEvent *event)
{
    // A close request is ignored while a check or an import runs.
    if (m_busy)
        event->ignore();
    else
        QDialog::closeEvent(event);
}

void TFromExcelForm::reject()
{
    // Escape and other rejects are ignored while busy, for the same reason as closeEvent.
    if (!m_busy)
        QDialog::reject();
}
