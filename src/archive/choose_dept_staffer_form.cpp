/*
 * Builds the staffer chooser, with a department tree on the left and a read-only staff grid on the
 * right. Choosing a department node reopens the staff list with everyone whose DeptLvCode starts
 * with that node's code. F7 searches the list, F8 or Enter in the grid confirms, and Esc or the
 * close box gives up. The Ready flag keeps the tree's change signal from querying staff while the
 * department list first loads.
 */
#include "choose_dept_staffer_form.h"

#include "app_context.h"
#include "choose_dept_form.h"
#include "data_grid.h"
#include "data_set.h"
#include "data_tree_view.h"
#include "dialog_frame.h"
#include "editing_window.h"
#include "grid_title_sort.h"
#include "list_dialogs.h"

#include <QAction>
#include <QKeyEvent>
#include <QSplitter>
#include <QToolBar>
#include <QVBoxLayout>

TChooseDeptStafferForm::TChooseDeptStafferForm(QWidget *parent)
    : QDialog(parent, CloseBoxDialogFlags())
{
    setObjectName(QStringLiteral("ChooseDeptStafferForm"));
    setWindowTitle(QStringLiteral("选择职员"));

    DeptADOQuery = new DataSet(this);
    DeptADOQuery->setObjectName(QStringLiteral("DeptADOQuery"));
    DeptdxDBTreeView = new DataTreeView(this);
    DeptdxDBTreeView->setObjectName(QStringLiteral("DeptdxDBTreeView"));
    SetUpChooserDeptList(*DeptADOQuery, *DeptdxDBTreeView);

    StafferADOQuery = new DataSet(this);
    StafferADOQuery->setObjectName(QStringLiteral("StafferADOQuery"));
    // id and DeptLvCode are read with each row but get no grid column.
    StafferADOQuery->setReadOnly(true);
    StafferADOQuery->addField(QStringLiteral("id"), QMetaType::QString, 20);
    StafferADOQuery->addField(QStringLiteral("Code"), QMetaType::QString, 20).setLabel(QStringLiteral("编号"));
    StafferADOQuery->addField(QStringLiteral("name"), QMetaType::QString, 20).setLabel(QStringLiteral("姓名"));
    StafferADOQuery->addField(QStringLiteral("Sex"), QMetaType::QString, 10).setLabel(QStringLiteral("性别"));
    StafferADOQuery->addField(QStringLiteral("csrq"), QMetaType::QDate).setLabel(QStringLiteral("出生日期"));
    StafferADOQuery->addField(QStringLiteral("DeptLvCode"), QMetaType::QString, 20);
    StafferADOQuery->addField(QStringLiteral("pyjm"), QMetaType::QString, 20).setLabel(QStringLiteral("拼音简码"));

    ToolBar = new QToolBar(this);
    ToolBar->setObjectName(QStringLiteral("ToolBar"));
    ToolBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    LookupBtn = AddWindowAction(this, ToolBar, QStringLiteral("LookupBtn"), QStringLiteral("查找[F7]"),
                                QStyle::SP_FileDialogContentsView, QKeySequence(Qt::Key_F7));
    ToolBar->addSeparator();
    OKBtn = AddWindowAction(this, ToolBar, QStringLiteral("OKBtn"), QStringLiteral("确认[F8]"),
                            QStyle::SP_DialogApplyButton, QKeySequence(Qt::Key_F8));
    CloseBtn = AddWindowAction(this, ToolBar, QStringLiteral("CloseBtn"), QStringLiteral("放弃[Esc]"),
                               QStyle::SP_DialogCancelButton, QKeySequence());

    StafferDBGridEh = new DataGrid(this);
    StafferDBGridEh->setObjectName(QStringLiteral("StafferDBGridEh"));
    StafferDBGridEh->setDataSet(StafferADOQuery);
    StafferDBGridEh->clearColumns();
    // The columns are cleared first, so only these five appear, in this order.
    StafferDBGridEh->addColumn(QStringLiteral("Code"), {}, 80);
    StafferDBGridEh->addColumn(QStringLiteral("name"), {}, 80);
    StafferDBGridEh->addColumn(QStringLiteral("pyjm"), {}, 70);
    StafferDBGridEh->addColumn(QStringLiteral("Sex"), {}, 40).setAlignment(Qt::AlignCenter);
    StafferDBGridEh->addColumn(QStringLiteral("csrq"), {}, 80);
    StafferDBGridEh->setReadOnly(true);
    StafferDBGridEh->setOddRowColor(QColor(0xFF, 0xFB, 0xF0));   // cream
    StafferDBGridEh->setEvenRowColor(Qt::white);
    // A title click sorts the grid by that column.
    connect(StafferDBGridEh, &DataGrid::titleBtnClick, StafferDBGridEh,
            [this](int, GridColumn *column) { GridTitleSort(StafferDBGridEh, column); });
    // Installed so eventFilter sees the grid's key presses.
    StafferDBGridEh->installEventFilter(this);

    auto *left = new QWidget(this);
    auto *leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->addWidget(DeptdxDBTreeView);
    auto *splitter = new QSplitter(Qt::Horizontal, this);
    splitter->addWidget(left);
    splitter->addWidget(StafferDBGridEh);
    // The grid takes the extra width when the dialog grows, and the tree keeps its share.
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({225, 364});
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(ToolBar);
    layout->addWidget(splitter, 1);
    resize(589, 418);

    connect(LookupBtn, &QAction::triggered, this, &TChooseDeptStafferForm::LookupBtnClick);
    connect(OKBtn, &QAction::triggered, this, &TChooseDeptStafferForm::okBtnClick);
    connect(CloseBtn, &QAction::triggered, this, &TChooseDeptStafferForm::CloseBtnClick);
    // Esc anywhere and the close box give up as 放弃 does.
    connect(this, &QDialog::rejected, this, [this] { Confirmed = 0; });
    connect(DeptdxDBTreeView, &DataTreeView::nodeChanged, this, &TChooseDeptStafferForm::DeptdxDBTreeViewChange);

    FormCreate();
}

void TChooseDeptStafferForm::FormCreate()
{
    // Ready stays false during the load, so any nodeChanged the load emits opens no staff list.
    Ready = false;
    OpenChooserDeptList(*DeptADOQuery, *DeptdxDBTreeView);
    Ready = true;
    // Opens on the second department, the first child of the top one when it has children.
    if (!DeptADOQuery->eof())
        DeptADOQuery->next();
    // A subtree of one department has no second one to move to: its staff are listed all the
    // same, so that the callers and 查找 find an open list.
    if (!StafferADOQuery->isOpen())
        DeptdxDBTreeViewChange();
}

void TChooseDeptStafferForm::DeptdxDBTreeViewChange()
{
    if (!Ready)
        return;
    // The selected node's key is taken as the department code prefix.
    openStaff(DeptdxDBTreeView->selectedKey());
}

void TChooseDeptStafferForm::openStaff(const QString &prefix)
{
    try {
        // Closing first means a failed open leaves no staff of the previous department behind.
        StafferADOQuery->close();
        // A node without a code lists nobody: a bare '%' would list the whole organisation.
        if (prefix.isEmpty()) {
            StafferADOQuery->openInMemory();
            return;
        }
        // For example, prefix 0102 lists the staff of 0102 and of every department beneath it,
        // such as 010201, ordered by staff Code.
        StafferADOQuery->open(AppDb(),
                              QStringLiteral("SELECT id,Code,name,Sex,csrq,DeptLvCode,pyjm from H_Staffer "
                                             "where DeptLvCode like :DeptLvCode order by Code"),
                              {{QStringLiteral("DeptLvCode"), prefix + QLatin1Char('%')}});
    } catch (const DbError &) {
        // The list stays as the failure left it; the operator picks another department.
    }
}

void TChooseDeptStafferForm::LookupBtnClick()
{
    // The search is handed the staff list currently loaded, that is, the selected department's
    // staff.
    ShowStafferFind(*StafferADOQuery, this);
}

void TChooseDeptStafferForm::okBtnClick()
{
    // Confirmed is set before accept, so a caller reading it after the dialog returns sees 1.
    Confirmed = 1;
    accept();
}

void TChooseDeptStafferForm::CloseBtnClick()
{
    Confirmed = 0;
    reject();
}

bool TChooseDeptStafferForm::eventFilter(QObject *watched, QEvent *event)
{
    // Enter in the staff list chooses the current staff member.
    if (watched == StafferDBGridEh && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // Both the main Enter and the keypad Enter confirm, and the event is consumed so the grid
        // does not also act on it.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            okBtnClick();
            return true;
        }
    }
    // Other keys and other widgets go to the default filter.
    return QDialog::eventFilter(watched, event);
}
