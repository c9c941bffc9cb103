#pragma once

// What the staff archive window and its query twin build alike: the toolbar's title and state
// combo, the department tree, the staff list, the record's pages, the palm prints, the split of
// the window, the 打印 hook-up, and what creation reads into them (states, seniority units,
// custom attributes). Each window keeps its own datasets, sub-record tabs and commands.

#include "staffer_columns.h"

#include <QList>

#include <functional>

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
class QWidget;
struct SubRecordKind;

// The staff list's computed fields: the row number xh and the seniorities gl and bdwgl.
void AddComputedStafferFields(DataSet &staff);

// The toolbar with the title item and the state combo (all states at first); the query twin
// sets a separator after the title.
QToolBar *MakeArchiveToolBar(QWidget *window, ArchiveVariant variant, QComboBox *&stateCombo);

// The read-only tree of the department list; `changed` runs when the selected node changes.
DataTreeView *MakeDeptTree(QWidget *window, DataSet *depts, const std::function<void()> &changed);

// The staff list grid with its 62 columns, sorted on a title click.
DataGrid *MakeStafferGrid(QWidget *window, DataSet *staff, ArchiveVariant variant);

// A sub-record list's grid on `page`, with the kind's columns for the window, sorted on a title click.
DataGrid *MakeSubRecordGrid(QWidget *page, const SubRecordKind &kind, DataSet *query, ArchiveVariant variant);

// The record's first five pages (基本信息 with the photograph, 辅助信息, 扩展属性, 工作简历,
// 业绩及特长), their editors bound through `panel`.
struct RecordPages {
    PictureBox *photo = nullptr;
    QLabel *seniorityUnit = nullptr;      // Labelgl
    QLabel *ownSeniorityUnit = nullptr;   // Labeldwgl
    QList<QLabel *> attributeLabels;      // MyLabel1 … MyLabel21
    QList<QWidget *> attributeEditors;    // MyDBComboBox1 … (maintenance) or MyDBTextEdit1 … (query)
};
RecordPages AddRecordPages(QTabWidget *tabs, DetailPanel *panel, ArchiveVariant variant);

// The 掌纹 page; the query twin's images offer no menu.
void AddPalmPage(QTabWidget *tabs, ArchiveVariant variant, PictureBox *&left, PictureBox *&right);

// The toolbar above the tree and, right of it, the list above the tabs.
void LayOutArchiveWindow(QWidget *window, QToolBar *bar, QWidget *tree, DataGrid *list, QTabWidget *tabs,
                         const QList<int> &treeAndRest);

// 打印: the menu of the window's prints under its 打印 button. `subRecord` gives a kind's list by name.
ArchivePrinting *HookUpArchivePrinting(QWidget *window, QToolBar *bar, QAction *printButton, DataGrid *list,
                                       DataSet *staff, DataSet *pictures,
                                       const std::function<DataSet *(const QString &)> &subRecord);

// The state combo's items: all states, then each state of the code table.
void FillStateCombo(QComboBox *combo);
// 月 or 年 by the seniority mode, on the two unit labels and the two seniority column titles.
void ApplySeniorityUnits(QLabel *unit, QLabel *ownUnit, DataGrid *list);
// Shows the custom attributes in use under their captions and hides the others; with `options`
// each attribute's editor offers its suggested values.
void ApplyCustomAttributes(DataSet &staff, DataGrid &list, DetailPanel &panel, const QList<QLabel *> &labels,
                           bool options);
