#pragma once

#include "database.h"

#include <QString>

// The SQL texts that differ between SQLite and PostgreSQL, each function holding both side by
// side. Arguments are SQL expressions (a column, or a bound parameter wrapped in date()), never
// values: values are always bound.
//
//     SqlDialect d(db);
//     "select count(*) from H_Staffer where " + d.monthDay("CSRQ") + " = " + d.monthDay(d.date("?"))
class SqlDialect {
public:
    explicit SqlDialect(DbKind kind) : m_kind(kind) {}
    explicit SqlDialect(const Database &db) : m_kind(db.kind()) {}
    DbKind kind() const { return m_kind; }

    // A bound parameter (or a text) read as a date; PostgreSQL cannot infer the type of a bare
    // parameter inside the date functions.
    QString date(const QString &expr) const;
    QString today() const;
    // Year, month and day of a date as integers.
    QString year(const QString &dateExpr) const;
    QString month(const QString &dateExpr) const;
    QString day(const QString &dateExpr) const;
    // Whole months from one date to another, the day of the month ignored:
    // (year(to) - year(from)) * 12 + month(to) - month(from). Each argument stands twice in the
    // text: pass a bound value as a named parameter (date(":today")), not as "?".
    QString monthsBetween(const QString &fromDate, const QString &toDate) const;
    QString monthsToToday(const QString &dateExpr) const;
    // The date a number of days (negative: earlier) after a date.
    QString addDays(const QString &dateExpr, const QString &daysExpr) const;
    // The month and day of a date as the text 'MM-DD' (birthdays, anniversaries).
    QString monthDay(const QString &dateExpr) const;
    // The date on which a date's anniversary falls in a year (an integer expression): the same
    // month and day, except that 29 February falls on 28 February in a common year. Each
    // argument stands twice in the text: pass a bound value as a named parameter (":year").
    QString anniversary(const QString &dateExpr, const QString &yearExpr) const;
    // True when the two are equal or both null (pictures compare by their bytes); never null.
    QString sameValue(const QString &a, const QString &b) const;
    // Appended to a SELECT: at most `rows` rows.
    QString limit(int rows) const;
    // Appended to a subquery in FROM whose computed columns the outer query reads several
    // times: keeps the planner from copying the expressions into each use, so each is
    // computed once a row.
    QString subqueryFence() const;
    // Appended to a SELECT inside a save's transaction: the rows read are kept from being changed
    // or deleted by another connection until the transaction ends. SQLite needs nothing: while a
    // transaction that has read is open, no other connection can commit (its journal mode).
    QString lockShared() const;

private:
    QString pick(const char *sqlite, const char *postgres) const;

    DbKind m_kind;
};
