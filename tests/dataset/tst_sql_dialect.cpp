/*
 * Runs each SQL fragment that SqlDialect builds for the test database's engine inside a select on
 * the three-row table T_D. Row 1 holds 29 February 2020, row 2 a null date and row 3 31 December
 * 1999. init makes a fresh TestDb with this table before every test function, and cleanup releases
 * it afterwards. eval wraps an expression so it reads only the leap-day row. Each fragment is
 * checked on the column D and on bound parameters, positional or named, wrapped with date().
 */
#include "sql_dialect.h"
#include "test_db.h"

#include <QDate>
#include <QtTest>

// Each dialect text runs on the engine it is written for, with a date column and with a bound
// date parameter.
class TstSqlDialect : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void dateParts();
    void monthCounts();
    void addDays_data();
    void addDays();
    void monthDayTodayAndLimit();
    void anniversary_data();
    void anniversary();

private:
    QVariant eval(const QString &expr, const QVariantList &params = {});
    std::unique_ptr<TestDb> m_t;
};

void TstSqlDialect::init()
{
    QUENDREL_REQUIRE_DB();
    m_t = std::make_unique<TestDb>();
    Database &db = m_t->db();
    db.execute(QStringLiteral("CREATE TABLE T_D (Id INTEGER, D DATE)"));
    // A leap day, so adding days and moving anniversaries cross the end of February.
    db.execute(QStringLiteral("INSERT INTO T_D (Id, D) VALUES (?, ?)"), QVariantList{1, QDate(2020, 2, 29)});
    db.execute(QStringLiteral("INSERT INTO T_D (Id, D) VALUES (?, ?)"), QVariantList{2, QVariant()});
    db.execute(QStringLiteral("INSERT INTO T_D (Id, D) VALUES (?, ?)"), QVariantList{3, QDate(1999, 12, 31)});
}

void TstSqlDialect::cleanup()
{
    m_t.reset();
}

QVariant TstSqlDialect::eval(const QString &expr, const QVariantList &params)
{
    // params bind to "?" placeholders in expr, in order.
    return m_t->db().scalar(QStringLiteral("select ") + expr + QStringLiteral(" from T_D where Id=1"), params);
}

void TstSqlDialect::dateParts()
{
    const SqlDialect d(m_t->db());
    QCOMPARE(eval(d.year(QStringLiteral("D"))).toInt(), 2020);
    QCOMPARE(eval(d.month(QStringLiteral("D"))).toInt(), 2);
    QCOMPARE(eval(d.day(QStringLiteral("D"))).toInt(), 29);
    // The bound value goes through date() so the engine takes the parameter as a date before
    // taking its year.
    QCOMPARE(eval(d.year(d.date(QStringLiteral("?"))), {QDate(1999, 12, 31)}).toInt(), 1999);
    QCOMPARE(eval(d.month(d.date(QStringLiteral("?"))), {QDate(1999, 12, 31)}).toInt(), 12);
    // The null date of row 2 gives a null year, not 0.
    QVERIFY(m_t->db().scalar(QStringLiteral("select ") + d.year(QStringLiteral("D")) + QStringLiteral(" from T_D where Id=2")).isNull());
    // Usable in a condition with bound values.
    QCOMPARE(m_t->db().scalar(QStringLiteral("select count(*) from T_D where ") + d.year(QStringLiteral("D")) + QStringLiteral("<?"),
                              QVariantList{2000}).toInt(), 1);
}

void TstSqlDialect::monthCounts()
{
    const SqlDialect d(m_t->db());
    // The day of the month does not count: 2020-02-29 to 2021-01-01 is 11 months.
    const auto months = [&](const QString &from, const QString &to, const QDate &value) {
        return m_t->db()
            .scalar(QStringLiteral("select ") + d.monthsBetween(from, to) + QStringLiteral(" from T_D where Id=1"),
                    QVariantMap{{QStringLiteral(":d"), value}})
            .toInt();
    };
    // Months count as (to year − from year) × 12 + to month − from month: (2021−2020)×12 + 1 − 2 =
    // 11.
    QCOMPARE(months(QStringLiteral("D"), d.date(QStringLiteral(":d")), QDate(2021, 1, 1)), 11);
    // With from earlier than to the count is positive: from 2000-12 to 2020-02 gives 20×12 + 2 −
    // 12 = 230.
    QCOMPARE(months(d.date(QStringLiteral(":d")), QStringLiteral("D"), QDate(2000, 12, 31)), 230);
    const QDate today = QDate::currentDate();
    // The same formula from 2020-02 to today's month on the client clock.
    QCOMPARE(eval(d.monthsToToday(QStringLiteral("D"))).toInt(), (today.year() - 2020) * 12 + today.month() - 2);
}

void TstSqlDialect::addDays_data()
{
    QTest::addColumn<int>("days");
    QTest::addColumn<QDate>("expected");
    QTest::newRow("next day, leap year") << 1 << QDate(2020, 3, 1);
    // 29 days back reach 31 January, and 31 more reach 31 December 2019: 60 in all.
    QTest::newRow("back over a year") << -60 << QDate(2019, 12, 31);
    QTest::newRow("none") << 0 << QDate(2020, 2, 29);
}

void TstSqlDialect::addDays()
{
    QFETCH(int, days);
    QFETCH(QDate, expected);
    const SqlDialect d(m_t->db());
    QCOMPARE(eval(d.addDays(QStringLiteral("D"), QString::number(days))).toDate(), expected);
    // The day count may also be bound rather than written into the text.
    QCOMPARE(eval(d.addDays(QStringLiteral("D"), QStringLiteral("?")), {days}).toDate(), expected);
    // Compared with a bound date in a condition, as the reminder lists do.
    QCOMPARE(m_t->db().scalar(QStringLiteral("select count(*) from T_D where ") + d.addDays(QStringLiteral("D"), QStringLiteral("?"))
                                  + QStringLiteral("=") + d.date(QStringLiteral("?")),
                              QVariantList{days, expected}).toInt(), 1);
}

void TstSqlDialect::monthDayTodayAndLimit()
{
    const SqlDialect d(m_t->db());
    // Month and day come back as zero-padded "MM-DD" text.
    QCOMPARE(eval(d.monthDay(QStringLiteral("D"))).toString(), QStringLiteral("02-29"));
    QCOMPARE(eval(d.monthDay(d.date(QStringLiteral("?"))), {QDate(2024, 7, 4)}).toString(), QStringLiteral("07-04"));
    QCOMPARE(eval(d.today()).toDate(), QDate::currentDate());
    // d.limit(2) is appended straight after "order by Id" with no space, so the fragment must
    // carry its own leading separator. Of the 3 rows only 2 come back.
    QSqlQuery q = m_t->db().exec(QStringLiteral("select Id from T_D order by Id") + d.limit(2));
    int n = 0;
    while (q.next())
        ++n;
    QCOMPARE(n, 2);
}

void TstSqlDialect::anniversary_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<int>("year");
    QTest::addColumn<QDate>("expected");
    // 29 February falls back to 28 February in a year with no leap day.
    QTest::newRow("29 February, common year") << 1 << 2023 << QDate(2023, 2, 28);
    QTest::newRow("29 February, leap year") << 1 << 2024 << QDate(2024, 2, 29);
    // 1900 divides by 100 but not by 400, so it has no 29 February; 2000 divides by 400 and does.
    QTest::newRow("29 February, 1900 is common") << 1 << 1900 << QDate(1900, 2, 28);
    QTest::newRow("29 February, 2000 is leap") << 1 << 2000 << QDate(2000, 2, 29);
    QTest::newRow("31 December, earlier year") << 3 << 1980 << QDate(1980, 12, 31);
    QTest::newRow("31 December, later year") << 3 << 2023 << QDate(2023, 12, 31);
}

void TstSqlDialect::anniversary()
{
    QFETCH(int, id);
    QFETCH(int, year);
    QFETCH(QDate, expected);
    const SqlDialect d(m_t->db());
    // The anniversary's year comes from the named parameter y, bound per query with the map key
    // "y".
    const QString ann = d.anniversary(QStringLiteral("D"), QStringLiteral(":y"));
    QCOMPARE(m_t->db().scalar(QStringLiteral("select ") + ann + QStringLiteral(" from T_D where Id=:id"),
                              QVariantMap{{QStringLiteral("y"), year}, {QStringLiteral("id"), id}}).toDate(),
             expected);
    // Compared with a bound date, as the birthday list does, and empty for an empty date.
    QCOMPARE(m_t->db().scalar(QStringLiteral("select count(*) from T_D where ") + ann + QStringLiteral(" = ")
                                  + d.date(QStringLiteral(":day")),
                              QVariantMap{{QStringLiteral("y"), year}, {QStringLiteral("day"), expected}}).toInt(), 1);
    // The null date of row 2 has no anniversary in any year.
    QVERIFY(m_t->db().scalar(QStringLiteral("select ") + ann + QStringLiteral(" from T_D where Id=2"),
                             QVariantMap{{QStringLiteral("y"), year}}).isNull());
}

QTEST_GUILESS_MAIN(TstSqlDialect)
#include "tst_sql_dialect.moc"
