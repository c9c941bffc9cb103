/*
 * Converts between Excel date serials and QDateTime in either date system, keeping the 1900
 * system's phantom leap day in the count.
 */
#include "excel_date.h"

#include <cmath>

namespace {
constexpr double MsPerDay = 86400000.0;
constexpr double LastSerial1900 = 2958466.0;   // 10000-01-01
constexpr double Days1900To1904 = 1462.0;

QDate base(bool mode1904) { return mode1904 ? QDate(1904, 1, 1) : QDate(1899, 12, 30); }
}

QDateTime ExcelDate::fromSerial(double serial, bool mode1904)
{
    const double last = mode1904 ? LastSerial1900 - Days1900To1904 : LastSerial1900;
    if (!std::isfinite(serial) || serial < 0 || serial >= last)
        return {};
    qint64 days = qint64(std::floor(serial));
    qint64 ms = qint64(std::llround((serial - double(days)) * MsPerDay));
    // A fraction that rounds to a whole day moves to midnight of the next day.
    if (ms >= qint64(MsPerDay)) {
        ++days;
        ms = 0;
    }
    // Serial 59 gives 1900-02-27 plus one, 1900-02-28; 60 gives 1900-02-28; 61 gives 1900-03-01.
    QDate date = base(mode1904).addDays(days);
    // Before the phantom 1900-02-29 the 1900 system counts from 1899-12-31; the phantom day
    // itself reads as 1900-02-28.
    if (!mode1904 && days < 60)
        date = date.addDays(1);
    return QDateTime(date, QTime::fromMSecsSinceStartOfDay(int(ms)), Qt::UTC);
}

double ExcelDate::toSerial(const QDateTime &value, bool mode1904)
{
    const QDate date = value.date();
    qint64 days = base(mode1904).daysTo(date);
    // The reverse shift: 1900-01-01 lies 2 days from the base, less one, serial 1.
    if (!mode1904 && date < QDate(1900, 3, 1))
        days -= 1;
    return double(days) + double(value.time().msecsSinceStartOfDay()) / MsPerDay;
}
