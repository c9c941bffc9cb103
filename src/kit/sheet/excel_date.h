#pragma once

#include <QDateTime>

// Excel keeps a date as a serial number of days: from 1899-12-30 in the 1900 date system (with
// Lotus' phantom 1900-02-29 as serial 60), from 1904-01-01 in the 1904 date system.
// Dates here are wall-clock values held as UTC, so no time-zone rule can shift them.
class ExcelDate {
public:
    // The date and time of a serial, or an invalid QDateTime when the serial is no date
    // (negative, or past the year 9999).
    static QDateTime fromSerial(double serial, bool mode1904);

    // The serial of a date and time (its date() and time() as they read); negative when the
    // date lies before the first day the date system can show.
    static double toSerial(const QDateTime &value, bool mode1904);
};
