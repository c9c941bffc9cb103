/*
 * Edits the staff archive's extended attributes and their suggested values. The left grid shows
 * the attribute rows of H_StafferSX and the right grid the value rows of H_StafferSXXX, each over
 * its own cached data set opened once by FormCreate. Every scroll of the attribute set runs
 * SXADOQueryAfterScroll, which filters the value set to rows whose SxId is the current attribute's
 * Id; UpdateOptionButtons then shows 删除选项 and unlocks the value grid only while that filtered list
 * has rows. Changes stay in the caches until SaveBtnClick writes values, then attributes, in one
 * transaction; reject sends every close through FormCloseQuery, which commits open editors and
 * asks about pending changes.
 */
#include "dakzsxsz_form.h"

#include "dialog_frame.h"
#include "editing_window.h"

#include "app_context.h"
#include "data_grid.h"
#include "data_set.h"
#include "dataset_helpers.h"
#include "enter_as_tab.h"
#include "grid_edit_finisher.h"
#include "prompter.h"
#include "save_failure.h"
#include "save_transaction.h"
#include "update_conflict.h"
#include "schema_tables.h"
#include "ui_services.h"

#include <QAction>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QSplitter>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

// Each table name is used twice: to look up column captions in the table dictionary, and as the
// target table when the caches are saved.
const QString kAttributes = QStringLiteral("H_StafferSX");
const QString kValues = QStringLiteral("H_StafferSXXX");

// The column's caption as the table dictionary gives it.
QString captionOf(const QString &table, const QString &field)
{
    // Without a dictionary entry the raw field name becomes the caption, so an unknown column
    // still gets a visible title.
    const FieldDef *def = FindField(table, field);
    return def ? def->caption : field;
}

QLabel *heading(const QString &text, QWidget *parent)
{
    auto *title = new QLabel(text, parent);
    title->setAlignment(Qt::AlignCenter);
    title->setFrameShape(QFrame::Panel);
    title->setFrameShadow(QFrame::Raised);
    title->setMinimumHeight(title->sizeHint().height() + 8);
    return title;
}

} // namespace

TDAKZSXSZForm::TDAKZSXSZForm(QWidget *parent)
    : QDialog(parent, CloseBoxDialogFlags())
{
    setObjectName(QStringLiteral("DAKZSXSZForm"));
    setWindowTitle(QStringLiteral("职工档案扩展属性设置"));

    // Fields, types and sizes come with the tables (the values hold up to 250 characters).
    SXADOQuery = new DataSet(this);
    SXADOQuery->setObjectName(QStringLiteral("SXADOQuery"));
    SXXXADOQuery = new DataSet(this);
    SXXXADOQuery->setObjectName(QStringLiteral("SXXXADOQuery"));

    ToolBar = new QToolBar(this);
    ToolBar->setObjectName(QStringLiteral("ToolBar"));
    ToolBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    SaveBtn = AddWindowAction(this, ToolBar, QStringLiteral("SaveBtn"), QStringLiteral("保存"),
                              QStyle::SP_DialogSaveButton, QKeySequence(Qt::CTRL | Qt::Key_S));
    ToolBar->addSeparator();
    CloseBtn = AddWindowAction(this, ToolBar, QStringLiteral("CloseBtn"), QStringLiteral("返回"),
                               QStyle::SP_DialogCloseButton, QKeySequence(Qt::CTRL | Qt::Key_Q));

    SXDBGridEh = new DataGrid(this);
    SXDBGridEh->setObjectName(QStringLiteral("SXDBGridEh"));
    SXDBGridEh->setDataSet(SXADOQuery);
    // The grid's columns are set up by hand after clearing, so only those added below appear, with
    // dictionary captions and fixed widths.
    SXDBGridEh->clearColumns();
    // Id is read-only both here and on the data set field in FormCreate, so in this grid the
    // operator edits only Name and the Sfqy check box.
    SXDBGridEh->addColumn(QStringLiteral("Id"), captionOf(kAttributes, QStringLiteral("Id")), 60)
        .setReadOnly(true)
        .setAlignment(Qt::AlignCenter);
    SXDBGridEh->addColumn(QStringLiteral("Name"), captionOf(kAttributes, QStringLiteral("Name")), 150);
    SXDBGridEh->addColumn(QStringLiteral("Sfqy"), captionOf(kAttributes, QStringLiteral("Sfqy")), 60)
        .setCheckBox()
        .setAlignment(Qt::AlignCenter);

    SxxxDBGridEh = new DataGrid(this);
    SxxxDBGridEh->setObjectName(QStringLiteral("SxxxDBGridEh"));
    SxxxDBGridEh->setDataSet(SXXXADOQuery);
    SxxxDBGridEh->clearColumns();
    SxxxDBGridEh->addColumn(QStringLiteral("Name"), captionOf(kValues, QStringLiteral("Name")), 240);
    SxxxDBGridEh->horizontalHeader()->setStretchLastSection(true);

    AppendxxButton = new QPushButton(QStringLiteral("添加选项"), this);
    AppendxxButton->setObjectName(QStringLiteral("AppendxxButton"));
    DelxxButton = new QPushButton(QStringLiteral("删除选项"), this);
    DelxxButton->setObjectName(QStringLiteral("DelxxButton"));
    // With autoDefault off, Enter in the dialog does not press 添加选项 or 删除选项 just because one of
    // them last had focus.
    for (QPushButton *button : {AppendxxButton, DelxxButton})
        button->setAutoDefault(false);

    auto *left = new QWidget(this);
    auto *leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->setSpacing(2);
    leftLayout->addWidget(heading(QStringLiteral("扩展属性设置"), left));
    leftLayout->addWidget(SXDBGridEh, 1);

    auto *right = new QWidget(this);
    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(4, 2, 4, 2);
    buttons->addWidget(AppendxxButton);
    buttons->addWidget(DelxxButton);
    buttons->addStretch(1);
    auto *rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->setSpacing(2);
    rightLayout->addWidget(heading(QStringLiteral("属性选项维护"), right));
    rightLayout->addLayout(buttons);
    rightLayout->addWidget(SxxxDBGridEh, 1);

    auto *splitter = new QSplitter(Qt::Horizontal, this);
    splitter->setObjectName(QStringLiteral("Splitter"));
    splitter->addWidget(left);
    splitter->addWidget(right);
    splitter->setChildrenCollapsible(false);
    splitter->setStretchFactor(0, 0);
    splitter->setStretchFactor(1, 1);
    SXDBGridEh->setMinimumWidth(300);
    SxxxDBGridEh->setMinimumWidth(260);
    splitter->setSizes({300, 300});

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(ToolBar);
    layout->addWidget(splitter, 1);
    resize(640, 520);

    new EnterAsTab(this, EnterAsTab::Mode::EditingWindow);

    m_attributeEditing = new GridEditFinisher(SXDBGridEh);
    // A value row the grid starts by itself belongs to the attribute shown, as one of 添加选项 does.
    m_valueEditing = new GridEditFinisher(SxxxDBGridEh, [this](DataSet &set) {
        set.setValue(QStringLiteral("SxId"), m_attribute);
    });

    connect(SaveBtn, &QAction::triggered, this, &TDAKZSXSZForm::SaveBtnClick);
    connect(CloseBtn, &QAction::triggered, this, &TDAKZSXSZForm::reject);
    connect(AppendxxButton, &QPushButton::clicked, this, &TDAKZSXSZForm::AppendxxButtonClick);
    connect(DelxxButton, &QPushButton::clicked, this, &TDAKZSXSZForm::DelxxButtonClick);
    // Each move in the attribute list refilters the value list, so the right grid belongs to the
    // attribute under the cursor.
    connect(SXADOQuery, &DataSet::afterScroll, this, &TDAKZSXSZForm::SXADOQueryAfterScroll);

    // When opening failed, m_opened stays false and exec() returns Rejected without showing the
    // dialog.
    m_opened = FormCreate();
}

TDAKZSXSZForm::~TDAKZSXSZForm() = default;

int TDAKZSXSZForm::exec()
{
    return m_opened ? QDialog::exec() : int(QDialog::Rejected);
}

bool TDAKZSXSZForm::FormCreate()
{
    try {
        Database &db = AppDb();
        // Values open before attributes, so the set the attribute scroll filters already exists
        // once attributes are open. The explicit call at the end then filters the values for the
        // first attribute, whether or not opening emitted a scroll.
        if (!SXXXADOQuery->isOpen())
            SXXXADOQuery->open(db, QStringLiteral("select * from H_StafferSXXX order by Id"));
        if (!SXADOQuery->isOpen())
            SXADOQuery->open(db, QStringLiteral("select * from H_StafferSX order by Id"));
    } catch (const DbError &e) {
        UiServices::prompter().error(e.message());
        return false;
    }
    // Both Id fields are read-only in the cache, so no editor can change the key the save uses to
    // match its rows.
    SXADOQuery->field(QStringLiteral("Id")).setReadOnly(true);
    SXXXADOQuery->field(QStringLiteral("Id")).setReadOnly(true);
    SXADOQueryAfterScroll();
    return true;
}

void TDAKZSXSZForm::showValuesOf(int attribute)
{
    // m_attribute is the SxId that the value grid's own new rows receive; for attribute Id 7 the
    // filter becomes "SxId=7".
    m_attribute = attribute;
    SXXXADOQuery->setFilter(QStringLiteral("SxId=%1").arg(attribute));
}

void TDAKZSXSZForm::SXADOQueryAfterScroll()
{
    if (!SXADOQuery->isOpen() || !SXXXADOQuery->isOpen())
        return;   // still opening: FormCreate runs this once both lists are there
    try {
        // An empty attribute list gives attribute 0, so the value filter becomes "SxId=0".
        showValuesOf(SXADOQuery->isEmpty() ? 0 : SXADOQuery->value(QStringLiteral("Id")).toInt());
        if (!SXXXADOQuery->isEmpty())
            SXXXADOQuery->first();
    } catch (const DbError &e) {
        UiServices::prompter().error(e.message());
    }
    // Runs even after an error, so the buttons match whatever the value list shows now.
    UpdateOptionButtons();
}

void TDAKZSXSZForm::UpdateOptionButtons()
{
    const bool hasValues = SXXXADOQuery->isOpen() && !SXXXADOQuery->isEmpty();
    DelxxButton->setVisible(hasValues);
    // With no values the grid takes no input, so the first value of an attribute comes from 添加选项.
    SxxxDBGridEh->setReadOnly(!hasValues);
}

void TDAKZSXSZForm::AppendxxButtonClick()
{
    if (!SXADOQuery->isOpen() || SXADOQuery->isEmpty() || !SXXXADOQuery->isOpen())
        return;
    // A refused value waits in its editor for correction.
    if (!m_valueEditing->commitEditor())
        return;
    try {
        // The new row is posted at once with an empty Name, so it is in the cache and counted by
        // UpdateOptionButtons before the operator types its text.
        SXXXADOQuery->append();
        SXXXADOQuery->setValue(QStringLiteral("Name"), QString());
        SXXXADOQuery->post();
    } catch (const DbError &e) {
        UiServices::prompter().error(e.message());
        return;
    }
    UpdateOptionButtons();
    // The operator goes on with the text.
    SxxxDBGridEh->setCurrentCell(SXXXADOQuery->recNo() - 1, 0);
    SxxxDBGridEh->setFocus();
}

void TDAKZSXSZForm::DelxxButtonClick()
{
    if (!SXXXADOQuery->isOpen() || SXXXADOQuery->isEmpty())
        return;
    if (!m_valueEditing->commitEditor())
        return;
    try {
        if (SXXXADOQuery->count() == 1)
            SXXXADOQuery->first();
        // The deletion stays in the cache until 保存; a failure is shown, and the buttons are
        // updated either way.
        SXXXADOQuery->deleteRecord();
    } catch (const DbError &e) {
        UiServices::prompter().error(e.message());
    }
    UpdateOptionButtons();
}

bool TDAKZSXSZForm::Modified() const
{
    return HasPendingUpdates(SXADOQuery) || HasPendingUpdates(SXXXADOQuery);
}

bool TDAKZSXSZForm::SaveBtnClick()
{
    if (!SXADOQuery->isOpen() || !SXXXADOQuery->isOpen())
        return false;
    try {
        // Open editors and unposted rows of both grids are finished before anything is sent; a
        // failure stops the save with nothing written.
        m_valueEditing->finish();
        m_attributeEditing->finish();
    } catch (const DbError &e) {
        UiServices::prompter().error(e.message());
        return false;
    }
    // The values of every attribute are sent, whatever the value list shows; the save goes
    // through the whole cache, so the filter stays as it is.
    try {
        // Values are applied before attributes, each matched by Id, and commit comes only after
        // both have succeeded.
        SaveTransaction save(AppDb());
        save.apply(*SXXXADOQuery, kValues, {QStringLiteral("Id")});
        save.apply(*SXADOQuery, kAttributes, {QStringLiteral("Id")});
        save.commit();
    } catch (const DbError &e) {
        SaveFailureHandling how;
        // A conflicting attribute row is named by its Id and Name; a value row by its attribute's
        // Name plus its own text. For example, SxId 3 whose attribute is named "A", with value
        // "B", gives "A B", and an empty value gives just "A".
        how.name = [this](const ConflictRow &row) {
            if (row.set != SXXXADOQuery)
                return ConflictRowText(row, {QStringLiteral("Id"), QStringLiteral("Name")});
            // An option: its attribute and its text.
            const QString attribute = ConflictRowText(row, {QStringLiteral("SxId")});
            return (SXADOQuery->lookup(QStringLiteral("Id"), attribute.toInt(), QStringLiteral("Name")).toString()
                    + QLatin1Char(' ') + ConflictRowText(row, {QStringLiteral("Name")}))
                .trimmed();
        };
        // Rows taken back as stored may add or remove values of the shown attribute, so the
        // buttons are refreshed.
        how.taken = [this] { UpdateOptionButtons(); };
        TellSaveFailure(AppDb(), e, QStringLiteral("数据存储失败！"), how);
        return false;
    }
    UpdateOptionButtons();
    return true;
}

bool TDAKZSXSZForm::FormCloseQuery()
{
    // A refused value was never stored: the window stays open for it to be corrected (or
    // cancelled with Esc).
    if (!m_valueEditing->commitEditor() || !m_attributeEditing->commitEditor())
        return false;
    if (!Modified())
        return true;
    // Only the answer Stay keeps the dialog open; SaveBtnClick is the save offered with the
    // question.
    return AskToSaveChanges([this] { return SaveBtnClick(); }) != SaveAnswer::Stay;
}

void TDAKZSXSZForm::reject()
{
    if (FormCloseQuery())
        QDialog::reject();
}
