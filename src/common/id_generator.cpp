/*
 * Issues identifiers under a mutex and keeps, for the current millisecond stamp, the set of tails
 * already handed out. NewId sends every caller through one shared generator.
 */
#include "id_generator.h"

#include <QRandomGenerator>

namespace {

constexpr int TailCount = 100 * 1000; // distinct 5-digit tails in one millisecond

} // namespace

IdGenerator::IdGenerator()
    : IdGenerator([] { return QDateTime::currentDateTime(); },
                  [](int bound) { return int(QRandomGenerator::global()->bounded(bound)); })
{
}

IdGenerator::IdGenerator(Clock clock, Random random)
    : m_clock(std::move(clock)), m_random(std::move(random))
{
}

QString IdGenerator::next()
{
    const QMutexLocker lock(&m_mutex);
    QString stamp = m_clock().toString(QStringLiteral("yyMMddhhmmsszzz"));
    // Every tail of this millisecond is taken: wait for the next one rather than repeat.
    while (stamp == m_stamp && m_issued.size() >= TailCount)
        stamp = m_clock().toString(QStringLiteral("yyMMddhhmmsszzz"));
    if (stamp != m_stamp) {
        m_stamp = stamp;
        // A new millisecond starts an empty set, so the set never holds more than TailCount tails.
        m_issued.clear();
    }
    int tail;
    do {
        const int first = m_random(100);
        const int second = m_random(1000);
        // The tail spans 0 to 99999: a draw of 42 and 7 gives 42007, formatted as "42007", and 3
        // and 5 give 3005, padded to "03005". A tail already in the set is drawn again.
        tail = first * 1000 + second;
    } while (m_issued.contains(tail));
    m_issued.insert(tail);
    return stamp + QStringLiteral("%1").arg(tail, 5, 10, QLatin1Char('0'));
}

QString NewId()
{
    static IdGenerator generator;
    return generator.next();
}
