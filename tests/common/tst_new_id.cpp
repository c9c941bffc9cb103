/*
 * Checks IdGenerator and NewId: an id is the local time as yyMMddhhmmsszzz followed by a draw
 * below 100 and a draw below 1000, each zero-padded, twenty digits in all. Tests inject a fixed
 * clock and ScriptedRandom so exact ids can be predicted, including what happens when a tail
 * repeats within one millisecond. NewId itself is checked only against the real clock and for
 * uniqueness.
 */
#include "id_generator.h"

#include <QRegularExpression>
#include <QtTest>

namespace {

// A random source that answers from a script and records the bounds it was asked for.
struct ScriptedRandom {
    QList<int> answers;
    QList<int> bounds;

    // The lambda captures this, so the ScriptedRandom must outlive every use of the returned
    // source; answers come out in order and each requested bound is logged.
    IdGenerator::Random source()
    {
        return [this](int bound) {
            bounds.append(bound);
            if (answers.isEmpty()) {
                qFatal("scripted random source ran out of answers");
            }
            return answers.takeFirst();
        };
    }
};

QDateTime at(int year, int month, int day, int hour, int minute, int second, int msec)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second, msec));
}

} // namespace

class TestNewId : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void stampAndTail_data();
    void stampAndTail();
    void laterMillisecondSortsLater();
    void repeatedDrawIsDrawnAgain();
    void usesLocalTime();
    void manyIdsAreUnique();
};

void TestNewId::stampAndTail_data()
{
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<QList<int>>("draws");
    QTest::addColumn<QString>("id");
    // 2024-03-07 09:05:04.032 gives "240307090504032", then 7 padded to "07" and 7 padded to
    // "007".
    QTest::newRow("morning") << at(2024, 3, 7, 9, 5, 4, 32) << QList<int>{7, 7} << QStringLiteral("24030709050403207007");
    QTest::newRow("top of the ranges") << at(2023, 12, 31, 23, 59, 59, 999) << QList<int>{99, 999}
                                       << QStringLiteral("23123123595999999999");
    // The year 2000 becomes "00", so the stamp keeps only two year digits.
    QTest::newRow("zeros") << at(2000, 1, 1, 0, 0, 0, 0) << QList<int>{0, 0} << QStringLiteral("00010100000000000000");
}

void TestNewId::stampAndTail()
{
    QFETCH(QDateTime, now);
    QFETCH(QList<int>, draws);
    QFETCH(QString, id);
    ScriptedRandom random{draws, {}};
    IdGenerator generator([now] { return now; }, random.source());
    QCOMPARE(generator.next(), id);
    // Each id asks for exactly two draws, with bounds 100 then 1000.
    QCOMPARE(random.bounds, (QList<int>{100, 1000}));
}

void TestNewId::laterMillisecondSortsLater()
{
    // Largest tail first, smallest after: only the time stamp can order them.
    QList<QDateTime> times{at(2023, 12, 31, 23, 59, 59, 998), at(2023, 12, 31, 23, 59, 59, 999),
                           at(2024, 1, 1, 0, 0, 0, 0)};
    // The first id gets tail 99/999, the next 0/0, the last 50/500, so only the stamp can keep the
    // three ordered as strings.
    ScriptedRandom random{{99, 999, 0, 0, 50, 500}, {}};
    IdGenerator generator([&times] { return times.takeFirst(); }, random.source());
    const QString first = generator.next();
    const QString second = generator.next();
    const QString third = generator.next();
    QVERIFY2(first < second, qPrintable(first + u' ' + second));
    QVERIFY2(second < third, qPrintable(second + u' ' + third));
}

void TestNewId::repeatedDrawIsDrawnAgain()
{
    QDateTime now = at(2024, 5, 1, 12, 0, 0, 1);
    // The second id draws 5 and 123 again in the same millisecond, matching the first id's tail,
    // so it draws again and takes 6 and 7; that makes six draws for two ids.
    ScriptedRandom random{{5, 123, 5, 123, 6, 7, 5, 123}, {}};
    IdGenerator generator([&now] { return now; }, random.source());
    QCOMPARE(generator.next(), QStringLiteral("24050112000000105123"));
    QCOMPARE(generator.next(), QStringLiteral("24050112000000106007"));
    QCOMPARE(random.bounds.size(), 6);

    // A new millisecond starts afresh: the same draw is no repeat there.
    now = now.addMSecs(1);
    // One millisecond later 5 and 123 are accepted at once, using up the last two answers.
    QCOMPARE(generator.next(), QStringLiteral("24050112000000205123"));
    QVERIFY(random.answers.isEmpty());
}

void TestNewId::usesLocalTime()
{
    const QString format = QStringLiteral("yyMMddhhmmsszzz");
    const QString before = QDateTime::currentDateTime().toString(format);
    // The first 15 characters are the stamp, which must fall between two local readings taken
    // around the call.
    const QString stamp = NewId().left(15);
    const QString after = QDateTime::currentDateTime().toString(format);
    QVERIFY2(before <= stamp && stamp <= after, qPrintable(before + u' ' + stamp + u' ' + after));
}

void TestNewId::manyIdsAreUnique()
{
    const QRegularExpression shape(QStringLiteral("^\\d{20}$"));
    QSet<QString> seen;
    // 100000 real ids must each be twenty digits and all distinct.
    for (int i = 0; i < 100000; ++i) {
        const QString id = NewId();
        if (!shape.match(id).hasMatch())
            QFAIL(qPrintable(QStringLiteral("malformed id ") + id));
        if (seen.contains(id))
            QFAIL(qPrintable(QStringLiteral("duplicate id ") + id));
        seen.insert(id);
    }
}

QTEST_GUILESS_MAIN(TestNewId)
#include "tst_new_id.moc"
