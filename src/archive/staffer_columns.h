#pragma once

#include <QDate>
#include <QList>
#include <QVariant>
#include <QString>
#include <QStringList>

// What the two staff archive windows show of a staff member, as tables: the fields the staff
// list reads, the 62 list columns and the editors of the record's tabs. The maintenance window
// (TStafferEditForm) edits with them; the query twin shows the same rows with its own variants.

// Which of the two windows a table is asked for.
enum class ArchiveVariant { Edit, Query };

// The columns of H_Staffer the staff list reads, in their order. The pictures are not among
// them: they are fetched per staff member into the picture cache.
const QStringList &StafferListFields();
// "Select <fields> from H_Staffer where DeptLvcode Like :DeptLvcode order by DeptLvcode,code".
QString StafferListSql();
// The query twin's list: the same fields with the department's code and name joined in
// (DeptCode, DeptName), for the subtree :DeptLvCode and the states matching :State (a LIKE
// pattern). Staff whose department is missing or whose state is null are never listed.
QString StafferQuerySql();

// One column of the staff list. A field of H_Staffer takes its caption from the dictionary.
struct StafferColumn {
    QString field;
    int width = 80;
    bool titleButton = true;
};
// The 62 columns of the list by index; column 40 + n shows Zdyxm n.
QList<StafferColumn> StafferListColumns(ArchiveVariant variant);
constexpr int kStafferFrozenColumns = 3;
constexpr int kSeniorityColumn = 19;        // gl
constexpr int kOwnSeniorityColumn = 21;     // bdwgl
int AttributeColumn(int n);                 // 40 + n

// How an editor of the record's tabs edits its field.
enum class EditorKind {
    Line,          // one line of text
    Date,          // a nullable date in the short date format
    PickList,      // a combo of fixed items (only they can be chosen)
    SuggestList,   // an editable combo whose items are offered
    Memo,          // several lines
    Button,        // read-only text with an ellipsis button (the department)
    ReadOnly       // shown, never edited (the computed seniority)
};

// One editor of a tab: "caption: editor" bound to a field of the current staff row.
struct DetailRow {
    QString field;
    QString caption;             // empty: the dictionary's caption
    EditorKind editor = EditorKind::Line;
    int codeCategory = 0;        // S_DMDZB.DMFL the combo's items come from; 0: none
    QStringList items;           // fixed items of a pick list
    QString unitLabelName;       // objectName of a unit label after the editor ("Labelgl")
};

// The editors of the tab 基本信息 (besides the photograph) and of the tab 辅助信息 (besides its
// memo), in their order. The query twin shows read-only boxes in place of combos and editors.
QList<DetailRow> StafferBasicRows(ArchiveVariant variant);
QList<DetailRow> StafferExtraRows(ArchiveVariant variant);

// A row of a field and an editor kind, the rest as the row's defaults.
DetailRow BoundRow(const QString &field, EditorKind editor);

// A row's caption: its own, else the dictionary's caption of the H_Staffer field.
QString DetailCaption(const DetailRow &row);

// Declares the fields of a list from the dictionary: type, size and caption in one place.
class DataSet;
void DeclareTableFields(DataSet &set, const QString &table, const QStringList &fields);
// Every column of a table of the dictionary, in its order.
QStringList TableFieldNames(const QString &table);

// The department list of the archive windows' tree: Id, LvCode, Code, Name, PLvCode and the
// node text "[Code]Name".
void DeclareDeptTreeFields(DataSet &set);

// The state combo of the archive windows: "所有状态的职员档案", then each staff state (code
// category 6) followed by "状态的职员档案"; StateOfComboText gives back the state, empty for all.
extern const QString AllStatesText;
QStringList StateComboTexts();   // reads the code table (throws DbError)
QString StateOfComboText(const QString &text);

// The staff list's captions of the fields that are not H_Staffer columns.
QString StafferFieldCaption(const QString &field);

// Seniority from a date (参加工作 for 工龄, 入职日期 for 本单位工龄) by SeniorityMode: 0 whole
// months, 1 the difference of the years, 2 that plus one, 3 the months divided by 12 (toward
// zero); the day of the month is ignored. Null for no date or another mode; a future date gives
// zero or less.
QVariant StafferSeniority(const QDate &date, const QDate &today, int mode);
