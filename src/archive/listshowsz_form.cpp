/*
 * Builds the column-settings dialog. It holds an in-memory list with one row per grid column whose
 * caption has double-byte characters, shown in a grid where only the State tick can be edited.
 * LoadGridColumns fills the list and the filter-row checkbox from a grid. 确认 posts any pending
 * edit, sets Confirmed to 1 and accepts. 放弃, Esc or the close box leave Confirmed at 0, and the
 * caller then reads ListADOQuery and xsCheckBox after exec.
 */
#include "listshowsz_form.h"

#include "data_grid.h"
#include "data_set.h"
#include "database.h"
#include "dialog_frame.h"
#include "editing_window.h"
#include "grid_title_sort.h"
#include "prompter.h"
#include "text_helpers.h"
#include "ui_services.h"

#include <QAction>
#include <QCheckBox>
#include <QToolBar>
#include <QVBoxLayout>

TLISTShowSZForm::TLISTShowSZForm(QWidget *parent)
    : QDialog(parent, CloseBoxDialogFlags())
{
    setObjectName(QStringLiteral("LISTShowSZForm"));
    setWindowTitle(QStringLiteral("设置数据列表的显示属性"));

    ListADOQuery = new DataSet(this);
    ListADOQuery->setObjectName(QStringLiteral("ListADOQuery"));
    // id holds the grid column index that the caller maps each row back to.
    ListADOQuery->addField(QStringLiteral("id"), QMetaType::Short);
    ListADOQuery->addField(QStringLiteral("Code"), QMetaType::QString, 50);
    ListADOQuery->addField(QStringLiteral("Name"), QMetaType::QString, 50).setLabel(QStringLiteral("数据列名称"));
    ListADOQuery->addField(QStringLiteral("State"), QMetaType::Short).setLabel(QStringLiteral("是否显示"));
    ListADOQuery->openInMemory();

    ToolBar = new QToolBar(this);
    ToolBar->setObjectName(QStringLiteral("ToolBar"));
    ToolBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    OKBtn = AddWindowAction(this, ToolBar, QStringLiteral("OKBtn"), QStringLiteral("确认"),
                            QStyle::SP_DialogApplyButton, QKeySequence(Qt::CTRL | Qt::Key_O));
    CloseBtn = AddWindowAction(this, ToolBar, QStringLiteral("CloseBtn"), QStringLiteral("放弃"),
                               QStyle::SP_DialogCancelButton, QKeySequence(Qt::CTRL | Qt::Key_Q));

    StafferDBGridEh = new DataGrid(this);
    StafferDBGridEh->setObjectName(QStringLiteral("StafferDBGridEh"));
    StafferDBGridEh->setDataSet(ListADOQuery);
    // Only Name and State get grid columns; id and Code stay as data the operator does not see.
    StafferDBGridEh->clearColumns();
    StafferDBGridEh->addColumn(QStringLiteral("Name"), {}, 180).setReadOnly(true);
    // State is the only editable column, shown as a tick.
    StafferDBGridEh->addColumn(QStringLiteral("State"), {}, 70).setCheckBox().setAlignment(Qt::AlignCenter);
    StafferDBGridEh->setAutoSortMarking(true);
    connect(StafferDBGridEh, &DataGrid::titleBtnClick, StafferDBGridEh,
            [this](int, GridColumn *column) { GridMarkerSort(StafferDBGridEh, column); });

    xsCheckBox = new QCheckBox(QStringLiteral("是否开启列表的筛选功能"), this);
    xsCheckBox->setObjectName(QStringLiteral("xsCheckBox"));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 4);
    layout->addWidget(ToolBar);
    layout->addWidget(StafferDBGridEh, 1);
    auto *check = new QHBoxLayout;
    check->setContentsMargins(8, 0, 8, 0);
    check->addWidget(xsCheckBox);
    layout->addLayout(check);
    resize(320, 420);

    connect(OKBtn, &QAction::triggered, this, &TLISTShowSZForm::OKBtnClick);
    connect(CloseBtn, &QAction::triggered, this, &TLISTShowSZForm::CloseBtnClick);
    // Every rejection, including Esc and the close box, sets Confirmed to 0, so only OKBtnClick
    // can leave it at 1.
    connect(this, &QDialog::rejected, this, [this] { Confirmed = 0; });
}

void TLISTShowSZForm::LoadGridColumns(DataGrid &grid)
{
    xsCheckBox->setChecked(grid.isFilterRowVisible());
    DataSet &list = *ListADOQuery;
    // Controls are disabled while the rows are appended and enabled again afterwards.
    list.disableControls();
    for (int i = 0; i < grid.columnCount(); ++i) {
        const GridColumn &column = grid.column(i);
        // Columns without Chinese characters in their caption are left out of the list, so they
        // keep their visibility when the caller applies it.
        if (!HasDoubleByte(column.caption()))
            continue;
        list.append();
        // The real grid index is stored because skipped columns make a list row's position differ
        // from its column's index.
        list.setValue(QStringLiteral("id"), i);
        list.setValue(QStringLiteral("Code"), column.fieldName());
        list.setValue(QStringLiteral("Name"), GridPlainCaption(column.caption()));
        list.setValue(QStringLiteral("State"), column.isVisible() ? 1 : 0);
        list.post();
    }
    list.enableControls();
    // The list's current row goes to the first entry whenever any entry was added.
    if (!list.isEmpty())
        list.first();
}

void TLISTShowSZForm::OKBtnClick()
{
    // A tick still being edited counts.
    try {
        // If the post fails, the error is shown and the dialog stays open with Confirmed
        // unchanged.
        ListADOQuery->post();
    } catch (const DbError &e) {
        UiServices::prompter().error(e.message());
        return;
    }
    Confirmed = 1;
    accept();
}

void TLISTShowSZForm::CloseBtnClick()
{
    Confirmed = 0;
    reject();
}
