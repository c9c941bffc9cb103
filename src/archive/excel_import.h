#pragma once

#include "excel_import_rules.h"

#include <QDate>
#include <QHash>
#include <QLocale>
#include <QString>
#include <QVariant>

#include <functional>
#include <optional>
#include <vector>

class Database;
class Sheet;

// The check and the import of one sheet into one table, without the dialog around them.
//
// The check refuses, besides an empty key and a date that is no date, a number that is no
// number, a key repeated within the sheet or held by several stored rows (one row changes one
// stored row), a department level code that is not made of two-digit steps or whose parent is
// neither stored nor in the sheet, and a reference that finds nothing or cannot be settled (a
// staff row's department number, a contract's staff number). Rows that would change or add
// anything outside the operator's department subtree are refused and named all together.
// Trailing rows that show nothing in the columns the import reads take no part; a row that
// shows anything there is checked.
//
// The import checks again inside its transaction, writes every data row into the staging table
// with bound values of the right type (texts, QDate, numbers; an empty cell null), merges the
// staging table into the target (update by key, a staff member by the Id the check found, and
// insert the new keys) and empties it again, all in one transaction: a failure leaves the target
// as it was, names the row that fails, and tells a lost connection as such. A number that names
// several departments (a root and its first child share one) is settled by the operator's
// subtree, then by the sheet's department name, then by the department a stored staff member is
// in; else the row is refused. A staff number shared by several staff members keeps a contract's
// staff member the same way, else the row is refused. A staff member's level code is taken from
// his department inside the merge. An empty department number names no department. On an update
// a field whose column lies beyond the sheet's last used column keeps its stored value.
class ExcelImport {
public:
    // Percent done, 0 to 100.
    using Progress = std::function<void(int percent)>;

    // columns: the sheet column (counted from 1) of each field, by field name in lower case; a
    // field missing or below 1 has no column (its cells read as empty).
    ExcelImport(const ImportTable &table, const Sheet &sheet, const QHash<QString, int> &columns,
                const QLocale &locale = QLocale());

    // The displayed text of a cell (column and row counted from 0) in the given locale.
    static QString cellText(const Sheet &sheet, int column, int row, const QLocale &locale);
    // A day from a text in the locale's short date format, or year-month-day with '-', '/' or
    // '.'; a time of day after it (as a date-and-time cell reads) is accepted and dropped.
    static std::optional<QDate> parseDate(const QString &text, const QLocale &locale);

    struct CheckResult {
        bool valid = false;
        int dataRowCount = 0;   // rows taking part, the header row included
        QString message;        // the first failure (the lowest failing row); empty when valid
    };
    // Reads the departments or staff numbers for the reference checks. Throws DbError.
    CheckResult check(Database &db, const Progress &progress = {}) const;

    struct Failure {
        QString message;
        bool keepOpen = false;   // nothing was written: the staging table could not be emptied, or the connection was lost
    };
    // Imports rows 1 to dataRowCount - 1; nothing when dataRowCount is below 2.
    std::optional<Failure> import(Database &db, int dataRowCount, const Progress &progress = {}) const;

private:
    struct References;
    struct RowCheck;
    References loadReferences(Database &db) const;
    // One row's checks; the row where each key of the sheet first stands in firstRow.
    RowCheck checkRow(const References &refs, int row, const QHash<QString, int> &firstRow) const;
    // Rows 1 to rowCount - 1, from the bottom; each row's outcome into rows when given.
    CheckResult validate(const References &refs, int rowCount, std::vector<RowCheck> *rows,
                         const Progress &progress = {}) const;
    bool isBlankRow(int row) const;
    // What is known of each field of the table before the rows are read, in the table's order.
    struct Plan {
        int column = 0;              // counted from 1; 0: none
        bool wholeNumber = false;    // an integer column
    };
    int indexOf(const QString &field) const;   // in the table's fields; -1: none
    QString text(int field, int row) const;
    // The value to bind; nullopt when the cell does not read as the field's kind.
    std::optional<QVariant> value(int field, int row) const;
    QString rowMessage(int row, int column, const QString &ending) const;

    const ImportTable &m_table;
    const Sheet &m_sheet;
    QLocale m_locale;
    std::vector<Plan> m_plan;
};
