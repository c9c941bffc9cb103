/*
 * Each method builds an SQL fragment: pick() chooses the SQLite or PostgreSQL text by the
 * dialect's kind, and QString::arg fills its %1/%2 with the caller's expressions. Composite
 * fragments such as monthsBetween and monthsToToday are assembled from year(), month() and
 * today(), so their argument expressions appear more than once in the result.
 */
#include "sql_dialect.h"

QString SqlDialect::pick(const char *sqlite, const char *postgres) const
{
    // Any kind other than Embedded gets the PostgreSQL text.
    return QString::fromUtf8(m_kind == DbKind::Embedded ? sqlite : postgres);
}

QString SqlDialect::date(const QString &expr) const
{
    return pick("%1",
                "CAST(%1 AS DATE)").arg(expr);
}

QString SqlDialect::today() const
{
    return pick("date('now','localtime')",
                "CURRENT_DATE");
}

QString SqlDialect::year(const QString &dateExpr) const
{
    return pick("CAST(strftime('%Y',%1) AS INTEGER)",
                "CAST(EXTRACT(YEAR FROM %1) AS INTEGER)").arg(dateExpr);
}

QString SqlDialect::month(const QString &dateExpr) const
{
    return pick("CAST(strftime('%m',%1) AS INTEGER)",
                "CAST(EXTRACT(MONTH FROM %1) AS INTEGER)").arg(dateExpr);
}

QString SqlDialect::day(const QString &dateExpr) const
{
    return pick("CAST(strftime('%d',%1) AS INTEGER)",
                "CAST(EXTRACT(DAY FROM %1) AS INTEGER)").arg(dateExpr);
}

QString SqlDialect::monthsBetween(const QString &fromDate, const QString &toDate) const
{
    // Example: from 2023-11-15 to 2024-02-03 gives (2024-2023)*12+2-11 = 3, the days playing no
    // part.
    return QStringLiteral("((%1-%2)*12+%3-%4)").arg(year(toDate), year(fromDate), month(toDate), month(fromDate));
}

QString SqlDialect::monthsToToday(const QString &dateExpr) const
{
    return monthsBetween(dateExpr, today());
}

QString SqlDialect::addDays(const QString &dateExpr, const QString &daysExpr) const
{
    return pick("date(%1,CAST(%2 AS TEXT)||' days')",
                "(CAST(%1 AS DATE)+CAST(%2 AS INTEGER))").arg(dateExpr, daysExpr);
}

QString SqlDialect::monthDay(const QString &dateExpr) const
{
    return pick("strftime('%m-%d',%1)",
                "to_char(%1,'MM-DD')").arg(dateExpr);
}

// On SQLite, 2020-02-29 in year 2023 yields '2023-02-29' and date('2023-02-01','+1 month','-1
// day') = '2023-02-28'; the text min picks '2023-02-28'. For 2020-03-15 it is
// min('2023-03-15','2023-03-31') = '2023-03-15'. printf('%04d') pads the year so both texts
// compare in 'YYYY-MM-DD' order.
QString SqlDialect::anniversary(const QString &dateExpr, const QString &yearExpr) const
{
    // SQLite's date() would roll 29 February of a common year over to 1 March: the day is held
    // to the last day of its month instead. PostgreSQL's year interval does that itself.
    return pick("min(printf('%04d',%2)||strftime('-%m-%d',%1),"
                "date(printf('%04d',%2)||strftime('-%m-01',%1),'+1 month','-1 day'))",
                "CAST(CAST(%1 AS DATE)+make_interval(years=>CAST(%2 AS INTEGER)"
                "-CAST(EXTRACT(YEAR FROM CAST(%1 AS DATE)) AS INTEGER)) AS DATE)")
        .arg(dateExpr, yearExpr);
}

QString SqlDialect::sameValue(const QString &a, const QString &b) const
{
    // Both forms treat two nulls as equal and give false, not null, when only one side is null.
    return pick("(%1 IS %2)",
                "(%1 IS NOT DISTINCT FROM %2)").arg(a, b);
}

QString SqlDialect::limit(int rows) const
{
    return pick(" LIMIT %1",
                " LIMIT %1").arg(rows);
}

QString SqlDialect::subqueryFence() const
{
    // In SQLite a negative LIMIT means no bound, so with OFFSET 0 neither clause drops a row.
    return pick(" LIMIT -1 OFFSET 0",
                " OFFSET 0");
}

QString SqlDialect::lockShared() const
{
    return pick("",
                " FOR SHARE");
}
