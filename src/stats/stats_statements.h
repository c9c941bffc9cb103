#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <optional>
#include <vector>

class SqlDialect;

// The statistics module: the counting statements of the summary tables and of the composition
// analysis, for both databases. The counting is done by the database, one grouped statement a
// refresh; the client gets one row per group. The state, the code names and today's date (the
// program's, not the server's) are bound; only field names from the tables below and the
// program's own band bounds stand in the text.

// What makes the rows of a summary: a coded field of H_Staffer, or (field empty) the department.
struct StatGrouping {
    QString caption;
    QString field;
};

// The four groupings most summaries offer: 用工形式, 所属部门, 最终学历, 工作岗位.
const std::vector<StatGrouping> &CommonGroupings();

// A band of whole numbers, both ends inclusive; a missing end is open.
struct StatBand {
    QString caption;
    std::optional<int> low;
    std::optional<int> high;
};

// One count column: the staff rows of the group that satisfy the condition. The condition reads
// the columns of the counted row: v (the window's value, see SummaryQuery), ZZXL, YGXS and Sex;
// the values it names are in params.
struct StatColumn {
    QString caption;
    QString condition;
    QVariantMap params;
};

// The bands as count columns over v.
std::vector<StatColumn> BandColumns(const std::vector<StatBand> &bands);
// Ten bands of the year of joining work around the current year: up to start, eight blocks of
// five years, after start + 40, start being the last multiple of 5 not after the year, less 40.
std::vector<StatColumn> JoinYearColumns(int currentYear);
// One column per education level (ZZXL equal to the name).
std::vector<StatColumn> EducationColumns(const QStringList &levels);
// Per employment form its men and its women ("form|男", "form|女"), then all men, all women and
// the rest, whose sex is empty or another ("合计|男", "合计|女", "合计|其他"), so that every staff
// member of a group counts in its totals.
std::vector<StatColumn> FormBySexColumns(const QStringList &forms);

// The value the bands count over, per staff row, in whole numbers. A missing date counts as
// today. Integer arithmetic throughout, truncating toward zero on both databases.
enum class StatValue { None, SeniorityInOrg, SeniorityInWork, Age, JoinYear };

struct SummaryQuery {
    StatGrouping grouping;
    StatValue value = StatValue::None;
    std::vector<StatColumn> columns;
    bool rowTotal = true;   // a last column counting every row of the group
    int firstField = 0;     // the columns are f<firstField>, f<firstField + 1>, …
};

struct StatStatement {
    QString sql;
    QVariantMap params;
};

// Seniority in whole years from a date column ("RZRQ", "GZRQ") to :today by the seniority mode
// (0 and 3 whole years of the month count, 1 the calendar-year difference, 2 the same plus one);
// with monthsInMode0 mode 0 gives the month count itself. Throws DbError for another mode.
QString SeniorityExpression(const SqlDialect &d, const QString &dateField, int seniorityMode,
                            bool monthsInMode0 = false);
// Today's year less the year of birth.
QString AgeExpression(const SqlDialect &d);

// One row per group: Name (the grouping value; a department as its number and name, one row
// per department in level-code order), the count columns as f<n>, and the row total. The values
// of a coded field come in the order of its code table (by code), values the table does not
// hold after them, the empty value last. Every staff row of the state is in one group: NULL and
// '' are one empty value, and the staff rows without an existing department are a department
// with an empty name, after the others.
// Throws DbError when the seniority mode is unknown.
StatStatement BuildSummary(const SqlDialect &d, const SummaryQuery &query, const QString &state,
                           const QDate &today, int seniorityMode);

// The sixteen items of the composition analysis, in list order.
struct CompositionItem {
    QString code;
    QString name;
};
const std::vector<CompositionItem> &CompositionItems();

// Rows name (the value as text) and sl (its count), every staff row of the state counted once:
// one row per department with staff (those without one last, with an empty name), per
// value of a plain attribute (NULL and '' one empty value, last) (a coded one in the order of its code table, as BuildSummary), per
// age band (always ten, in band order) or per seniority value (ascending by value, at most 800). The item's name chooses the statement; a plain item's
// code must be one of the list's. Throws DbError for an unknown item or seniority mode.
StatStatement BuildComposition(const SqlDialect &d, const CompositionItem &item, const QString &state,
                               const QDate &today, int seniorityMode);
