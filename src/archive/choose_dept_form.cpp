/*
 * Builds the department chooser and the department list it shares with the staffer chooser.
 * SetUpChooserDeptList defines the read-only fields and a calculated Text, and binds the tree with
 * LvCode as key, PLvCode as parent and Text as caption. OpenChooserDeptList reads the operator's
 * subtree and falls back to an empty in-memory list. The dialog records 1 or 0 in Confirmed and
 * closes.
 */
#include "choose_dept_form.h"

#include "app_context.h"
#include "data_set.h"
#include "data_tree_view.h"
#include "dialog_frame.h"
#include "editing_window.h"
#include "program_globals.h"
#include "prompter.h"
#include "ui_services.h"

#include <QAction>
#include <QStyle>
#include <QToolBar>
#include <QVBoxLayout>

void SetUpChooserDeptList(DataSet &depts, DataTreeView &tree)
{
    depts.setReadOnly(true);
    depts.addField(QStringLiteral("Id"), QMetaType::QString, 20);
    depts.addField(QStringLiteral("LvCode"), QMetaType::QString, 20).setLabel(QStringLiteral("层次号码"));
    depts.addField(QStringLiteral("Code"), QMetaType::QString, 20).setLabel(QStringLiteral("分类编号"));
    depts.addField(QStringLiteral("Name"), QMetaType::QString, 80).setLabel(QStringLiteral("分类名称"));
    depts.addField(QStringLiteral("PLvCode"), QMetaType::QString, 20).setLabel(QStringLiteral("父层次号"));
    // For example, Code 01 with Name 财务部 gives the node text [01]财务部.
    depts.addCalculatedField(QStringLiteral("Text"), QMetaType::QString, [](const DataRow &row) {
        return QVariant(QLatin1Char('[') + row.value(QStringLiteral("Code")).toString() + QLatin1Char(']')
                        + row.value(QStringLiteral("Name")).toString());
    });
    tree.setDataSet(&depts, QStringLiteral("LvCode"), QStringLiteral("PLvCode"), QStringLiteral("Text"));
    const QStyle *style = tree.style();
    // The node images are the current widget style's folder icons.
    tree.setNodeImages(style->standardIcon(QStyle::SP_DirClosedIcon), style->standardIcon(QStyle::SP_DirOpenIcon),
                       style->standardIcon(QStyle::SP_DirLinkIcon));
}

void OpenChooserDeptList(DataSet &depts, DataTreeView &tree)
{
    try {
        // The list is closed first, so each call reads it afresh.
        depts.close();
        // The prefix limits the list to the operator's subtree: with OperatorDeptLvCode 01, codes
        // 01, 0101 and 010203 match and 02 does not. Ordering by LvCode puts each parent before
        // its children, because a parent's code is a prefix of theirs.
        depts.open(AppDb(), QStringLiteral("select * from H_Depart where LvCode like :DeptLvCode order by LvCode"),
                   {{QStringLiteral("DeptLvCode"), OperatorDeptLvCode + QLatin1Char('%')}});
    } catch (const DbError &e) {
        UiServices::prompter().error(e.message());
        // After a failure the list opens empty in memory, so the tree and the callers still find
        // an open dataset.
        depts.openInMemory();
    }
    tree.fullExpand();
    // An empty list has no first row to go to.
    if (!depts.isEmpty())
        depts.first();
}

TChooseDeptForm::TChooseDeptForm(QWidget *parent)
    : QDialog(parent, CloseBoxDialogFlags())
{
    setObjectName(QStringLiteral("ChooseDeptForm"));
    setWindowTitle(QStringLiteral("选择部门"));

    DeptADOQuery = new DataSet(this);
    DeptADOQuery->setObjectName(QStringLiteral("DeptADOQuery"));
    DeptDBTreeView = new DataTreeView(this);
    DeptDBTreeView->setObjectName(QStringLiteral("DeptDBTreeView"));
    // The shared setup keeps this tree the same as the staffer chooser's.
    SetUpChooserDeptList(*DeptADOQuery, *DeptDBTreeView);

    ToolBar = new QToolBar(this);
    ToolBar->setObjectName(QStringLiteral("ToolBar"));
    ToolBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    OKBtn = AddWindowAction(this, ToolBar, QStringLiteral("OKBtn"), QStringLiteral("确认"),
                            QStyle::SP_DialogApplyButton, QKeySequence(Qt::CTRL | Qt::Key_O));
    ToolBar->addSeparator();
    CloseBtn = AddWindowAction(this, ToolBar, QStringLiteral("CloseBtn"), QStringLiteral("放弃"),
                               QStyle::SP_DialogCancelButton, QKeySequence(Qt::CTRL | Qt::Key_Q));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(ToolBar);
    layout->addWidget(DeptDBTreeView, 1);
    resize(324, 371);

    connect(OKBtn, &QAction::triggered, this, &TChooseDeptForm::OKBtnClick);
    connect(CloseBtn, &QAction::triggered, this, &TChooseDeptForm::CloseBtnClick);
    // Esc and the close box give up as 放弃 does.
    connect(this, &QDialog::rejected, this, [this] { Confirmed = 0; });

    // The list is read during construction, so one instance shows the subtree as it stood when it
    // was built.
    FormCreate();
}

void TChooseDeptForm::FormCreate()
{
    OpenChooserDeptList(*DeptADOQuery, *DeptDBTreeView);
}

void TChooseDeptForm::OKBtnClick()
{
    Confirmed = 1;
    accept();
}

void TChooseDeptForm::CloseBtnClick()
{
    Confirmed = 0;
    reject();
}
