/*
 * Maintains the values of the basic code categories. The left list shows the read-only categories
 * of S_DMMC whose xtbs is 1. The right list holds every S_DMDZB value and is filtered to the
 * current category on each scroll. A new value takes the shown category and the next free code. On
 * save, the changed rows are checked across all categories and then written in one transaction.
 * Closing, by Esc, the close box or the button, asks to save any pending changes.
 */
#include "jcdmwh_form.h"

#include "dialog_frame.h"
#include "editing_window.h"

#include "app_context.h"
#include "common.h"
#include "data_grid.h"
#include "data_set.h"
#include "dataset_helpers.h"
#include "enter_as_tab.h"
#include "grid_edit_finisher.h"
#include "prompter.h"
#include "save_failure.h"
#include "save_transaction.h"
#include "update_conflict.h"
#include "ui_services.h"

#include <QAction>
#include <QHash>
#include <QScopeGuard>
#include <QHeaderView>
#include <QSplitter>
#include <QToolBar>
#include <QVBoxLayout>

TJCDMWHForm::TJCDMWHForm(QWidget *parent)
    : QDialog(parent, CloseBoxDialogFlags())
{
    setObjectName(QStringLiteral("JCDMWHForm"));
    setWindowTitle(QStringLiteral("基础代码维护"));

    DMMCADOQuery = new DataSet(this);
    DMMCADOQuery->setObjectName(QStringLiteral("DMMCADOQuery"));
    // Only the values are edited; the categories serve for filtering, lookups and the names in
    // messages.
    DMMCADOQuery->setReadOnly(true);
    DMMCADOQuery->addField(QStringLiteral("Name"), QMetaType::QString, 20).setLabel(QStringLiteral("代码分类"));
    DMMCADOQuery->addField(QStringLiteral("Id"), QMetaType::Int);
    DMMCADOQuery->addField(QStringLiteral("Xtbs"), QMetaType::Int);

    DMDZBADOQuery = new DataSet(this);
    DMDZBADOQuery->setObjectName(QStringLiteral("DMDZBADOQuery"));
    // Id is the key that SaveBtnClick matches rows by, so it is never edited.
    DMDZBADOQuery->addField(QStringLiteral("Id"), QMetaType::Int).setReadOnly(true);
    // DMFL has no grid column. It is filled only through m_category when a value is started.
    DMDZBADOQuery->addField(QStringLiteral("DMFL"), QMetaType::Int);
    DMDZBADOQuery->addField(QStringLiteral("CODE"), QMetaType::QString, 20).setLabel(QStringLiteral("编号"));
    DMDZBADOQuery->addField(QStringLiteral("Name"), QMetaType::QString, 50).setLabel(QStringLiteral("名称"));

    const EditingToolBar tools = MakeEditingToolBar(this);
    ToolBar = tools.bar;
    AppendBtn = tools.append;
    DelBtn = tools.remove;
    SaveBtn = tools.save;
    CloseBtn = tools.close;

    dmmcDBGridEh = new DataGrid(this);
    dmmcDBGridEh->setObjectName(QStringLiteral("dmmcDBGridEh"));
    dmmcDBGridEh->setDataSet(DMMCADOQuery);
    dmmcDBGridEh->clearColumns();
    dmmcDBGridEh->addColumn(QStringLiteral("Name"), {}, 130);
    dmmcDBGridEh->setReadOnly(true);

    dmdzbDBGridEh = new DataGrid(this);
    dmdzbDBGridEh->setObjectName(QStringLiteral("dmdzbDBGridEh"));
    dmdzbDBGridEh->setDataSet(DMDZBADOQuery);
    dmdzbDBGridEh->clearColumns();
    dmdzbDBGridEh->addColumn(QStringLiteral("CODE"), {}, 80);
    dmdzbDBGridEh->addColumn(QStringLiteral("Name"), {}, 260);
    // The names fill the grid to its right edge.
    dmdzbDBGridEh->horizontalHeader()->setStretchLastSection(true);

    auto *splitter = new QSplitter(Qt::Horizontal, this);
    splitter->setObjectName(QStringLiteral("Splitter"));
    splitter->addWidget(dmmcDBGridEh);
    splitter->addWidget(dmdzbDBGridEh);
    splitter->setChildrenCollapsible(false);
    splitter->setStretchFactor(0, 0);
    splitter->setStretchFactor(1, 1);
    // Both panes keep their columns readable: the whole category name, the code and a name.
    dmmcDBGridEh->setMinimumWidth(150);
    dmdzbDBGridEh->setMinimumWidth(300);
    // 150 + 394 = 544, the fixed width set below, so the panes start out filling the window.
    splitter->setSizes({150, 394});

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(ToolBar);
    layout->addWidget(splitter, 1);
    setFixedSize(544, 400);

    new EnterAsTab(this, EnterAsTab::Mode::EditingWindow);

    // A new value, however started, belongs to the category shown and takes the next code.
    m_valueEditing = new GridEditFinisher(dmdzbDBGridEh, [this](DataSet &set) {
        set.setValue(QStringLiteral("DMFL"), m_category);
        set.setValue(QStringLiteral("CODE"), nextCode());
    });

    connect(AppendBtn, &QAction::triggered, this, &TJCDMWHForm::AppendBtnClick);
    connect(DelBtn, &QAction::triggered, this, &TJCDMWHForm::DelBtnClick);
    connect(SaveBtn, &QAction::triggered, this, &TJCDMWHForm::SaveBtnClick);
    connect(CloseBtn, &QAction::triggered, this, &TJCDMWHForm::CloseBtnClick);
    connect(DMMCADOQuery, &DataSet::afterScroll, this, &TJCDMWHForm::DMMCADOQueryAfterScroll);

    m_opened = FormCreate();
}

TJCDMWHForm::~TJCDMWHForm() = default;

int TJCDMWHForm::exec()
{
    // When the lists could not be read, the error has already been shown. The dialog then never
    // appears, and the caller gets Rejected.
    return m_opened ? QDialog::exec() : int(QDialog::Rejected);
}

bool TJCDMWHForm::FormCreate()
{
    try {
        Database &db = AppDb();
        if (!DMMCADOQuery->isOpen())
            DMMCADOQuery->open(db, QStringLiteral("select * from S_DMMC where xtbs=1 order by Id"));
        if (!DMDZBADOQuery->isOpen())
            DMDZBADOQuery->open(db, QStringLiteral("select * from S_DMDZB order by CODE"));
    } catch (const DbError &e) {
        UiServices::prompter().error(e.message());
        return false;
    }
    // The first filtering happens here, because the scroll handler does nothing until both lists
    // are open.
    DMMCADOQueryAfterScroll();
    return true;
}

void TJCDMWHForm::DMMCADOQueryAfterScroll()
{
    if (!DMMCADOQuery->isOpen() || !DMDZBADOQuery->isOpen())
        return;   // still opening: FormCreate runs this once both lists are there
    // With no category, m_category is -1, and AppendBtnClick refuses to add a value.
    m_category = DMMCADOQuery->isEmpty() ? -1 : DMMCADOQuery->value(QStringLiteral("Id")).toInt();
    try {
        DMDZBADOQuery->setFilter(QStringLiteral("dmfl=%1").arg(m_category));
        if (!DMDZBADOQuery->isEmpty())
            DMDZBADOQuery->first();
    } catch (const DbError &e) {
        UiServices::prompter().error(e.message());
    }
    // The grid stays editable only while the category has values; AppendBtnClick unlocks it for
    // the first one.
    dmdzbDBGridEh->setReadOnly(DMDZBADOQuery->isEmpty());
}

QString TJCDMWHForm::nextCode() const
{
    // Codes numbered by count would repeat after a deletion; the highest code never does.
    const int codeField = DMDZBADOQuery->fieldIndex(QStringLiteral("CODE"));
    const int categoryField = DMDZBADOQuery->fieldIndex(QStringLiteral("DMFL"));
    int highest = 0;
    for (int row = 0; row < DMDZBADOQuery->count(); ++row) {
        if (DMDZBADOQuery->valueAt(row, categoryField).toInt() != m_category)
            continue;
        bool number = false;
        // Codes are read as base-10 numbers after trimming, and codes that are not numbers are
        // skipped. For example, codes 01, 03 and A1 give 3 as the highest, so the next code is
        // built from 4.
        const int code = DMDZBADOQuery->valueAt(row, codeField).toString().trimmed().toInt(&number, 10);
        if (number && code > highest)
            highest = code;
    }
    return ZeroPad(highest + 1, 2);
}

void TJCDMWHForm::AppendBtnClick()
{
    // A category Id of 0 or less also refuses the append.
    if (m_category <= 0 || !DMDZBADOQuery->isOpen())
        return;
    // A refused value waits in its editor for correction.
    if (!m_valueEditing->commitEditor())
        return;
    try {
        DMDZBADOQuery->append();
        // The new row is posted into the cache at once, so it can be checked and deleted like any
        // other. The database sees it only when SaveBtnClick applies the cache.
        DMDZBADOQuery->post();
    } catch (const DbError &e) {
        UiServices::prompter().error(e.message());
        return;
    }
    dmdzbDBGridEh->setReadOnly(false);
    // The operator goes on with the name.
    if (GridColumn *name = dmdzbDBGridEh->columnByField(QStringLiteral("Name")))
        dmdzbDBGridEh->setCurrentCell(DMDZBADOQuery->recNo() - 1, name->index());
    dmdzbDBGridEh->setFocus();
}

void TJCDMWHForm::DelBtnClick()
{
    if (!DMDZBADOQuery->isOpen() || DMDZBADOQuery->isEmpty())
        return;
    if (!m_valueEditing->commitEditor())
        return;
    try {
        // The deletion waits in the cache with the other pending changes until the next save.
        DMDZBADOQuery->deleteRecord();
    } catch (const DbError &e) {
        UiServices::prompter().error(e.message());
    }
    dmdzbDBGridEh->setReadOnly(DMDZBADOQuery->isEmpty());
}

bool TJCDMWHForm::SaveBtnClick()
{
    if (!DMDZBADOQuery->isOpen())
        return false;
    try {
        // An edit still open in the grid is posted first, so that the check and the save both see
        // it.
        m_valueEditing->finish();
    } catch (const DbError &e) {
        UiServices::prompter().error(e.message());
        return false;
    }
    // A fault stops the save before any transaction starts, and every change stays pending.
    if (!valuesComplete())
        return false;
    try {
        // The values of every category are sent, whatever the filter shows.
        SaveTransaction save(AppDb());
        save.apply(*DMDZBADOQuery, QStringLiteral("S_DMDZB"), {QStringLiteral("Id")});
        save.commit();
    } catch (const DbError &e) {
        SaveFailureHandling how;
        // These callbacks let the failure report name a conflicting row by its category name, code
        // and name. They also reset the grid's read-only state when the stored rows are taken
        // over.
        how.name = [this](const ConflictRow &row) {
            // The category first: the same code stands in several.
            const QString category = ConflictRowText(row, {QStringLiteral("DMFL")});
            return (DMMCADOQuery->lookup(QStringLiteral("Id"), category.toInt(), QStringLiteral("Name")).toString()
                    + QLatin1Char(' ') + ConflictRowText(row, {QStringLiteral("CODE"), QStringLiteral("Name")}))
                .trimmed();
        };
        how.taken = [this] { dmdzbDBGridEh->setReadOnly(DMDZBADOQuery->isEmpty()); };
        TellSaveFailure(AppDb(), e, QStringLiteral("保存失败！"), how);
        return false;
    }
    dmdzbDBGridEh->setReadOnly(DMDZBADOQuery->isEmpty());
    return true;
}

// Checks only rows that were added or changed, but looks for duplicates among all rows, untouched
// ones included. The first fault in view order is shown, and its row is made current.
bool TJCDMWHForm::valuesComplete()
{
    struct Fault {
        int bookmark = -1;
        int category = 0;
        QString code;
        bool emptyName = false;
    };
    Fault fault;
    {
        // Every category's values, whatever the filter shows.
        DMDZBADOQuery->disableControls();
        // The guard puts the category filter back and enables the controls again even when the
        // scan throws. This happens before the fault row is sought, so the bookmark is found in
        // the filtered view.
        const auto restore = qScopeGuard([this] {
            DMDZBADOQuery->setFilter(QStringLiteral("dmfl=%1").arg(m_category));
            DMDZBADOQuery->enableControls();
        });
        DMDZBADOQuery->clearFilter();
        const int categoryField = DMDZBADOQuery->fieldIndex(QStringLiteral("DMFL"));
        const int codeField = DMDZBADOQuery->fieldIndex(QStringLiteral("CODE"));
        const int nameField = DMDZBADOQuery->fieldIndex(QStringLiteral("Name"));
        // Codes are compared after trimming. For example, "05" and " 05" in category 3 share the
        // key (3, "05"), so either row, if changed, is reported as a duplicate.
        QHash<QPair<int, QString>, QList<int>> rowsOfCode;   // (category, trimmed code) -> view rows
        for (int row = 0; row < DMDZBADOQuery->count(); ++row) {
            const int category = DMDZBADOQuery->valueAt(row, categoryField).toInt();
            rowsOfCode[{category, DMDZBADOQuery->valueAt(row, codeField).toString().trimmed()}].append(row);
        }
        // Rows nobody touched now are left as they are; a change must not add a fault.
        const auto changed = [this](int row) {
            return DMDZBADOQuery->rowStatus(DMDZBADOQuery->bookmarkAt(row)) != DataSet::RowStatus::Unchanged;
        };
        for (int row = 0; row < DMDZBADOQuery->count() && fault.bookmark < 0; ++row) {
            if (!changed(row))
                continue;
            const int category = DMDZBADOQuery->valueAt(row, categoryField).toInt();
            const QString code = DMDZBADOQuery->valueAt(row, codeField).toString().trimmed();
            const bool emptyName = DMDZBADOQuery->valueAt(row, nameField).toString().trimmed().isEmpty();
            if (emptyName || rowsOfCode.value({category, code}).size() > 1)
                fault = {DMDZBADOQuery->bookmarkAt(row), category, code, emptyName};
        }
    }
    if (fault.bookmark < 0)
        return true;

    // Show the row: its category first, then the value itself.
    const QString categoryName = DMMCADOQuery->lookup(QStringLiteral("Id"), fault.category, QStringLiteral("Name")).toString();
    // Moving to the fault's category refilters the values, so the bookmarked row is in view before
    // it is made current.
    if (DMMCADOQuery->locate(QStringLiteral("Id"), fault.category))
        DMMCADOQueryAfterScroll();
    DMDZBADOQuery->gotoBookmark(fault.bookmark);
    // When the lookup finds no category name, the message shows the category number instead.
    const QString category = categoryName.isEmpty() ? QString::number(fault.category) : categoryName.trimmed();
    UiServices::prompter().info(
        fault.emptyName ? QStringLiteral("代码分类“%1”中编号为“%2”的代码没有名称，请输入名称后再保存！").arg(category, fault.code)
                        : QStringLiteral("代码分类“%1”中编号“%2”重复，请改用其他编号后再保存！").arg(category, fault.code));
    return false;
}

void TJCDMWHForm::CloseBtnClick()
{
    reject();
}

// Returns true when the window may close. That is the case when nothing is pending, or when the
// answer to the save question is anything but staying.
bool TJCDMWHForm::FormCloseQuery()
{
    // A refused value was never stored: the window stays open for it to be corrected (or
    // cancelled with Esc).
    if (!m_valueEditing->commitEditor())
        return false;
    if (!HasPendingUpdates(DMDZBADOQuery))
        return true;
    return AskToSaveChanges([this] { return SaveBtnClick(); }) != SaveAnswer::Stay;
}

// Esc, the close box and the close button all pass through here, so none of them can skip the save
// question.
void TJCDMWHForm::reject()
{
    if (FormCloseQuery())
        QDialog::reject();
}
