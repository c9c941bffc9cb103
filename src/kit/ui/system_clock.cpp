/*
 * Reads the current local date and time on every call.
 */
#include "system_clock.h"

QDateTime SystemClock::now() const
{
    return QDateTime::currentDateTime();
}
