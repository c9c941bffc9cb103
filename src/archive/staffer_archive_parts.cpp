/*
 * Builds the widgets and computed fields shared by the staff archive windows, in the maintenance
 * or the query variant chosen by ArchiveVariant. In the query variant, the attribute editors are
 * read-only and the pictures have no context menu. Sub-record title buttons are set there, only on
 * the first queryTitleButtons columns. Builders return new widgets parented to the window or page
 * they are given and set object names on them, and LayOutArchiveWindow then arranges them.
 * ApplySeniorityUnits and ApplyCustomAttributes later adjust those widgets; the latter reads
 * attribute settings from H_StafferSX and H_StafferSXXX.
 */
#include "staffer_archive_parts.h"

#include "app_context.h"
#include "archive_printing.h"
#include "clock.h"
#include "data_grid.h"
#include "data_set.h"
#include "data_tree_view.h"
#include "database.h"
#include "detail_panel.h"
#include "grid_title_sort.h"
#include "program_globals.h"
#include "sub_record_kinds.h"
#include "ui_services.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QSplitter>
#include <QSqlQuery>
#include <QStyle>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

void AddComputedStafferFields(DataSet &staff)
{
    staff.addCalculatedField(QStringLiteral("xh"), QMetaType::Int, [](const DataRow &r) {
        // xh is the row's record number, or null for a row whose recNo is below 1.
        return r.recNo() >= 1 ? QVariant(r.recNo()) : QVariant();
    }).setLabel(StafferFieldCaption(QStringLiteral("xh")));
    // seniority makes one calculator per date field. Each value uses the row's date, today's date
    // from the clock, and SeniorityMode, all read when the value is calculated.
    const auto seniority = [](const char *dateField) {
        const QString field = QString::fromLatin1(dateField);
        return [field](const DataRow &r) {
            return StafferSeniority(r.value(field).toDate(), UiServices::clock().today(), SeniorityMode);
        };
    };
    staff.addCalculatedField(QStringLiteral("gl"), QMetaType::Int, seniority("GZRQ"))
        .setLabel(StafferFieldCaption(QStringLiteral("gl")));
    staff.addCalculatedField(QStringLiteral("bdwgl"), QMetaType::Int, seniority("RZRQ"))
        .setLabel(StafferFieldCaption(QStringLiteral("bdwgl")));
}

QToolBar *MakeArchiveToolBar(QWidget *window, ArchiveVariant variant, QComboBox *&stateCombo)
{
    auto *bar = new QToolBar(window);
    bar->setObjectName(QStringLiteral("ToolBar"));
    bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // Sixteen blanks on each side widen the title label.
    const QString blanks(16, QLatin1Char(' '));
    auto *title = new QLabel(blanks + QStringLiteral("职员档案管理") + blanks, bar);
    title->setObjectName(QStringLiteral("TitleItem"));
    bar->addWidget(title);
    // Only the query variant gets a separator after the title.
    if (variant == ArchiveVariant::Query)
        bar->addSeparator();
    bar->addWidget(new QLabel(QStringLiteral("职员状态"), bar));
    stateCombo = new QComboBox(bar);
    stateCombo->setObjectName(QStringLiteral("StateBarCombo"));
    stateCombo->setFixedWidth(127 + 40);
    // The combo starts with AllStatesText only; FillStateCombo clears it and adds the full list.
    stateCombo->addItem(AllStatesText);
    bar->addWidget(stateCombo);
    return bar;
}

DataTreeView *MakeDeptTree(QWidget *window, DataSet *depts, const std::function<void()> &changed)
{
    auto *tree = new DataTreeView(window);
    tree->setObjectName(QStringLiteral("DeptdxDBTreeView"));
    tree->setHeaderHidden(true);
    QStyle *style = window->style();
    tree->setNodeImages(style->standardIcon(QStyle::SP_DirClosedIcon), style->standardIcon(QStyle::SP_DirOpenIcon),
                        style->standardIcon(QStyle::SP_DirLinkIcon));
    // The tree nests departments by LvCode under PLvCode and shows each one's Text.
    tree->setDataSet(depts, QStringLiteral("LvCode"), QStringLiteral("PLvCode"), QStringLiteral("Text"));
    // changed is connected with window as context, so the connection ends when the window is
    // destroyed.
    QObject::connect(tree, &DataTreeView::nodeChanged, window, changed);
    return tree;
}

DataGrid *MakeStafferGrid(QWidget *window, DataSet *staff, ArchiveVariant variant)
{
    auto *grid = new DataGrid(window);
    grid->setObjectName(QStringLiteral("StafferDBGridEh"));
    grid->setDataSet(staff);
    grid->clearColumns();
    for (const StafferColumn &c : StafferListColumns(variant))
        grid->addColumn(c.field, StafferFieldCaption(c.field), c.width).setTitleButton(c.titleButton);
    grid->setReadOnly(true);
    // The first kStafferFrozenColumns columns stay in place when the list scrolls sideways.
    grid->setFrozenCount(kStafferFrozenColumns);
    grid->setEvenRowColor(QColor(254, 255, 240));
    // The window is the context, so title clicks stop being handled once it is gone.
    QObject::connect(grid, &DataGrid::titleBtnClick, window, [grid](int, GridColumn *column) { GridTitleSort(grid, column); });
    return grid;
}

DataGrid *MakeSubRecordGrid(QWidget *page, const SubRecordKind &kind, DataSet *query, ArchiveVariant variant)
{
    auto *grid = new DataGrid(page);
    grid->setObjectName(kind.name + QStringLiteral("DBGridEh"));
    grid->setDataSet(query);
    grid->clearColumns();
    const QList<SubRecordColumn> &columns = kind.columnsFor(variant);
    for (int i = 0; i < columns.size(); ++i) {
        const SubRecordColumn &c = columns[i];
        GridColumn &column = grid->addColumn(c.field);
        // A query-variant column gets at most a title button, and only when it is among the first
        // queryTitleButtons columns. It never gets suggestions or a department lookup.
        if (variant == ArchiveVariant::Query) {
            column.setTitleButton(i < kind.queryTitleButtons);
            continue;
        }
        if (!c.suggestions.isEmpty())
            column.setSuggestList(c.suggestions);
        // A department column gets a lookup list on LvCode and Name.
        if (c.department)
            column.setLookupList({QStringLiteral("LvCode"), QStringLiteral("Name")});
    }
    QObject::connect(grid, &DataGrid::titleBtnClick, page, [grid](int, GridColumn *column) { GridTitleSort(grid, column); });
    return grid;
}

RecordPages AddRecordPages(QTabWidget *tabs, DetailPanel *panel, ArchiveVariant variant)
{
    const bool query = variant == ArchiveVariant::Query;
    RecordPages pages;

    // 基本信息: the editors, and the photograph on their right.
    auto *basic = new QWidget(tabs);
    auto *editors = new QWidget(basic);
    panel->addRows(editors, StafferBasicRows(variant), 3);
    // The unit labels beside gl and bdwgl are returned for ApplySeniorityUnits to set.
    pages.seniorityUnit = panel->unitLabel(QStringLiteral("gl"));
    pages.ownSeniorityUnit = panel->unitLabel(QStringLiteral("bdwgl"));
    pages.photo = new PictureBox(basic);
    pages.photo->setObjectName(QStringLiteral("PhotoImage"));
    pages.photo->setFixedSize(150, 190);
    pages.photo->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);   // the layout keeps its room
    if (query)
        pages.photo->setContextMenuPolicy(Qt::NoContextMenu);
    auto *basicLayout = new QHBoxLayout(basic);
    basicLayout->addWidget(editors, 1);
    basicLayout->addWidget(pages.photo, 0, Qt::AlignTop);
    tabs->addTab(basic, QStringLiteral("基本信息"));

    // 辅助信息: the editors and the memo below them.
    auto *extra = new QWidget(tabs);
    auto *extraEditors = new QWidget(extra);
    panel->addRows(extraEditors, StafferExtraRows(variant), 3);
    auto *extraLayout = new QVBoxLayout(extra);
    extraLayout->addWidget(extraEditors);
    extraLayout->addWidget(new QLabel(StafferFieldCaption(QStringLiteral("MyMemo")), extra));
    // The memo takes the spare height with stretch 1.
    extraLayout->addWidget(panel->createEditor(BoundRow(QStringLiteral("MyMemo"), EditorKind::Memo), extra), 1);
    tabs->addTab(extra, QStringLiteral("辅助信息"));

    // 扩展属性: 21 custom attributes, three to a row; the maintenance window's combos stay
    // disabled until the list has a row.
    auto *attributes = new QWidget(tabs);
    auto *attributeGrid = new QGridLayout(attributes);
    // n runs from 1 to 21, matching the fields Zdyxm1 to Zdyxm21 and the index n − 1 that
    // ApplyCustomAttributes uses in attributeLabels.
    for (int n = 1; n <= 21; ++n) {
        auto *label = new QLabel(QStringLiteral("自定义属性%1").arg(n), attributes);
        label->setObjectName(QStringLiteral("MyLabel%1").arg(n));
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // An attribute's name may be long (100 characters): it wraps instead of widening the
        // tabs, and with them the window, past the workspace.
        label->setWordWrap(true);
        const QString field = QStringLiteral("Zdyxm%1").arg(n);
        QWidget *editor = query ? panel->createEditor(BoundRow(field, EditorKind::ReadOnly), attributes,
                                                      QStringLiteral("MyDBTextEdit%1").arg(n))
                                : panel->createEditor(BoundRow(field, EditorKind::SuggestList), attributes,
                                                      QStringLiteral("MyDBComboBox%1").arg(n));
        if (!query)
            editor->setEnabled(false);
        pages.attributeLabels << label;
        pages.attributeEditors << editor;
        // There are three attributes per row, each as a label then an editor: n = 5 goes to grid
        // row 1, with its label in column 2 and its editor in column 3.
        attributeGrid->addWidget(label, (n - 1) / 3, (n - 1) % 3 * 2);
        attributeGrid->addWidget(editor, (n - 1) / 3, (n - 1) % 3 * 2 + 1);
    }
    // Rows 0 to 6 hold the 21 attributes; stretching row 7 keeps them at the top.
    attributeGrid->setRowStretch(7, 1);
    tabs->addTab(attributes, QStringLiteral("扩展属性"));

    // memoTab builds a page of memo editors. An empty group title puts the memo straight on the
    // page, any other title puts it in a titled box, and each memo takes an equal share of the
    // height.
    const auto memoTab = [tabs, panel](const QList<std::pair<QString, QString>> &groups) {
        auto *page = new QWidget(tabs);
        auto *l = new QVBoxLayout(page);
        for (const auto &[field, group] : groups) {
            QWidget *memo = panel->createEditor(BoundRow(field, EditorKind::Memo), page);
            if (group.isEmpty()) {
                l->addWidget(memo, 1);
                continue;
            }
            auto *box = new QGroupBox(group, page);
            auto *bl = new QVBoxLayout(box);
            // The editor was created on the page, so it is moved into the box before the box's
            // layout takes it.
            memo->setParent(box);
            bl->addWidget(memo);
            l->addWidget(box, 1);
        }
        return page;
    };
    tabs->addTab(memoTab({{QStringLiteral("GRJL"), {}}}), QStringLiteral("工作简历"));
    tabs->addTab(memoTab({{QStringLiteral("GZYJ"), QStringLiteral("主要业绩")},
                          {QStringLiteral("JSTC"), QStringLiteral("技术特长")}}),
                 QStringLiteral("业绩及特长"));
    return pages;
}

void AddPalmPage(QTabWidget *tabs, ArchiveVariant variant, PictureBox *&left, PictureBox *&right)
{
    auto *page = new QWidget(tabs);
    auto *l = new QHBoxLayout(page);
    const auto side = [page, l, variant](const QString &caption, const char *name) {
        // The caption stands upright, one character a line.
        auto *label = new QLabel(caption.split(QString(), Qt::SkipEmptyParts).join(QLatin1Char('\n')), page);
        label->setAlignment(Qt::AlignCenter);
        auto *image = new PictureBox(page);
        image->setObjectName(QString::fromLatin1(name));
        if (variant == ArchiveVariant::Query)
            image->setContextMenuPolicy(Qt::NoContextMenu);
        l->addWidget(label);
        l->addWidget(image, 1);
        return image;
    };
    left = side(QStringLiteral("左掌纹"), "LeftImage");
    right = side(QStringLiteral("右掌纹"), "RightImage");
    tabs->addTab(page, QStringLiteral("掌纹"));
}

void LayOutArchiveWindow(QWidget *window, QToolBar *bar, QWidget *tree, DataGrid *list, QTabWidget *tabs,
                         const QList<int> &treeAndRest)
{
    // The tabs take the height their editors need and the list the rest, also when the window
    // grows (the list's share is a placeholder the first layout cuts down); the handle still moves.
    auto *rightSplitter = new QSplitter(Qt::Vertical, window);
    rightSplitter->addWidget(list);
    rightSplitter->addWidget(tabs);
    rightSplitter->setStretchFactor(0, 1);
    rightSplitter->setStretchFactor(1, 0);
    rightSplitter->setSizes({10000, tabs->minimumSizeHint().height()});
    auto *splitter = new QSplitter(Qt::Horizontal, window);
    splitter->addWidget(tree);
    splitter->addWidget(rightSplitter);
    // Only the right side stretches, so the tree keeps its width when the window widens.
    splitter->setStretchFactor(1, 1);
    // treeAndRest gives the starting widths of the tree and of the right side.
    splitter->setSizes(treeAndRest);

    auto *layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bar);
    layout->addWidget(splitter, 1);
    window->resize(1000, 700);
}

ArchivePrinting *HookUpArchivePrinting(QWidget *window, QToolBar *bar, QAction *printButton, DataGrid *list,
                                       DataSet *staff, DataSet *pictures,
                                       const std::function<DataSet *(const QString &)> &subRecord)
{
    auto *printing = new ArchivePrinting(window, list,
                                         {staff, subRecord(QStringLiteral("SHGX")), subRecord(QStringLiteral("JYJL")),
                                          subRecord(QStringLiteral("GZJL")), subRecord(QStringLiteral("TJJL")),
                                          subRecord(QStringLiteral("PXJL")), pictures});
    printButton->setMenu(printing->PrintMenu);
    // When the bar shows the print action as a QToolButton, a plain click opens the menu, and
    // watchMenuButton is given that button.
    if (auto *button = qobject_cast<QToolButton *>(bar->widgetForAction(printButton))) {
        button->setPopupMode(QToolButton::InstantPopup);
        printing->watchMenuButton(button);
    }
    return printing;
}

void FillStateCombo(QComboBox *combo)
{
    const QStringList texts = StateComboTexts();
    // Signals are blocked while the items are replaced, so index-change handlers do not run; the
    // combo ends on its first text.
    const QSignalBlocker block(combo);
    combo->clear();
    combo->addItems(texts);
}

void ApplySeniorityUnits(QLabel *unit, QLabel *ownUnit, DataGrid *list)
{
    // A SeniorityMode below 1 means months, otherwise years: mode 0 gives the caption 工龄[月].
    const QString text = SeniorityMode < 1 ? QStringLiteral("月") : QStringLiteral("年");
    unit->setText(text);
    ownUnit->setText(text);
    list->column(kSeniorityColumn).setCaption(QStringLiteral("工龄[%1]").arg(text));
    list->column(kOwnSeniorityColumn).setCaption(QStringLiteral("本单位工龄[%1]").arg(text));
}

void ApplyCustomAttributes(DataSet &staff, DataGrid &list, DetailPanel &panel, const QList<QLabel *> &labels,
                           bool options)
{
    // Read whole before the options are read: PostgreSQL drops a result left open by another.
    struct Attribute {
        int n;
        QString name;
        bool used;
    };
    QList<Attribute> attributes;
    QSqlQuery q = AppDb().exec(QStringLiteral("select Id, Name, SFQY from H_StafferSX order by id"));
    while (q.next())
        attributes << Attribute{q.value(0).toInt(), q.value(1).toString(), q.value(2).toInt() == 1};
    for (const Attribute &a : std::as_const(attributes)) {
        const int n = a.n;
        // Ids outside 1 to 21 have no field and are skipped. labels must hold at least 21 entries
        // for labels[n - 1].
        if (n < 1 || n > 21)
            continue;
        const QString field = QStringLiteral("Zdyxm%1").arg(n);
        QLabel *label = labels[n - 1];
        // An unused attribute has its label hidden, its panel editor switched off and its list
        // column hidden.
        label->setVisible(a.used);
        panel.setSwitchedOff(field, !a.used);
        list.setColumnVisible(AttributeColumn(n), a.used);
        if (!a.used) {
            // Its field name stays its caption: the list dialogs offer only Chinese captions, so
            // neither 设置, 查找 nor 批量修改 offers it.
            staff.field(field).setLabel(field);
            list.column(AttributeColumn(n)).setCaption(field);
            continue;
        }
        label->setText(a.name);
        staff.field(field).setLabel(a.name);
        list.column(AttributeColumn(n)).setCaption(a.name);
        // When options is false, only the names are applied and the editors' item lists are left
        // as they are.
        if (!options)
            continue;
        // One query per used attribute reads its options in id order.
        QSqlQuery values = AppDb().exec(QStringLiteral("select name from H_StafferSXXX where Sxid=:n order by id"),
                                        QVariantMap{{QStringLiteral("n"), n}});
        QStringList items;
        while (values.next())
            items << values.value(0).toString();
        // The options become the editor's items; an attribute with no option rows gets an empty
        // list.
        panel.setItems(field, items);
    }
}
