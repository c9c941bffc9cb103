#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <vector>

class SqlDialect;

// The nine lists of the HR work reminders (人事工作提醒), one row each, in tab order: what event
// a list finds in the date window, its captions and its columns. The window and its tests read
// this table; the statements are made from it.

// What brings a staff member into a list.
enum class ReminderEvent {
    Birthday,      // the anniversary of CSRQ (29 February falls on 28 February in common years)
    Probation,     // RZRQ plus Syqx days, 90 when Syqx is empty
    DateColumn,    // the list's date column (of the staff member, or of their record table)
};

struct ReminderList {
    const char *tab;          // tab caption
    const char *query;        // object names of the list's dataset and grid
    const char *grid;
    const char *title;        // print header and export file-name prefix
    ReminderEvent event;
    const char *recordTable;  // H_HTGL or H_GRZZ joined by StafferId (a row per record); empty: none
    const char *dateColumn;   // DateColumn: the column the window is taken over
    QStringList states;       // H_Staffer.State values the list keeps; empty: any state
    QStringList columns;      // grid columns left to right; the first three carry the footer
    const char *deptCaption;  // the title of DeptName: 所属部门 or 部门名称
    const char *unit;         // the last word of the footer: 共 n 名, 共 n 个
    int frozen;               // leading columns that stay when the grid scrolls sideways
};

const std::vector<ReminderList> &ReminderLists();

// The title of a column of a list.
QString ReminderColumnCaption(const ReminderList &list, const QString &field);

// The width of a column in digits: enough for its usual values, so that the frozen columns
// leave room for the others.
int ReminderColumnDigits(const QString &field);

// Where a column of a list comes from: the table and column of the dictionary (for its type and
// size) and its expression in the statement.
struct ReminderColumnSource {
    QString table;
    QString column;
    QString expression;   // "a.Name", "d.Name as DeptName", "r.HTBH"
};
ReminderColumnSource ReminderColumnOrigin(const ReminderList &list, const QString &field);

// A list's statement for the window from..to (both days included) over the department subtree
// whose level codes start with deptLvCode, with every value bound. Every list also selects the
// staff member's id.
struct ReminderStatement {
    QString sql;
    QVariantMap params;
};
ReminderStatement MakeReminderStatement(const ReminderList &list, const SqlDialect &dialect, const QDate &from,
                                        const QDate &to, const QString &deptLvCode);
