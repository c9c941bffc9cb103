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
// number, a key repeated within the sheet, and a reference that finds nothing (a staff row's
// department number, a contract's staff number): the merge would otherwise hide such a staff
// member from every department tree, or drop the contract from its staff member's archive.
//
// The import writes every data row into the staging table with bound values of the right type
// (texts, QDate, numbers), merges the staging table into the target (update by key, insert the
// new keys) and empties it again, all in one transaction: a failure leaves the target as it
// was. References are resolved by the program, once per row, so each row is merged once. A
// number that names several departments (a root and its first child share one) keeps a staff
// member already in one of them there; anyone else goes to the operator's own subtree first,
// then to the lowest level code. A staff number shared by several staff members keeps a
// contract's staff member the same way, else takes the first. An empty department number names
// no department. On an update a field whose column lies beyond the sheet's last used column
// keeps its stored value.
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
        bool keepOpen = false;   // the staging table could not be emptied: nothing was written
    };
    // Imports rows 1 to dataRowCount - 1; nothing when dataRowCount is below 2.
    std::optional<Failure> import(Database &db, int dataRowCount, const Progress &progress = {}) const;

private:
    struct References;
    References loadReferences(Database &db) const;
    // What is known of each field of the table before the rows are read, in the table's order.
    struct Plan {
        int column = 0;              // counted from 1; 0: none
        bool nullWhenEmpty = false;  // the parent code of a department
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
