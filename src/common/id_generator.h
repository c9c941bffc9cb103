#pragma once

#include <QDateTime>
#include <QMutex>
#include <QSet>
#include <QString>

#include <functional>

// Makes record identifiers: 20 decimal digits, the local time stamp "yyMMddhhmmsszzz" followed
// by a random number 00-99 and a random number 000-999. Identifiers of a later millisecond sort
// later as text. Within one millisecond no identifier repeats: the random tails already issued
// in it are remembered and drawn again on a repeat (the Excel import makes thousands a second,
// and one duplicate key fails a whole save).
class IdGenerator {
public:
    using Clock = std::function<QDateTime()>;
    // A uniform draw from 0 to bound - 1.
    using Random = std::function<int(int bound)>;

    // Local time and a well-seeded process-wide random source.
    IdGenerator();
    IdGenerator(Clock clock, Random random);

    IdGenerator(const IdGenerator &) = delete;
    IdGenerator &operator=(const IdGenerator &) = delete;

    // Safe to call from several threads.
    QString next();

private:
    Clock m_clock;
    Random m_random;
    QMutex m_mutex;
    QString m_stamp;        // the millisecond whose tails m_issued holds
    QSet<int> m_issued;
};

// A new record identifier from the program's one generator.
QString NewId();
