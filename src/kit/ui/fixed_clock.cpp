/*
 * Holds the moment given at construction; now() returns it until changed.
 */
#include "fixed_clock.h"

FixedClock::FixedClock(const QDateTime &now)
    : m_now(now)
{
}
