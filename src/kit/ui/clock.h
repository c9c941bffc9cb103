#pragma once

#include <QDate>
#include <QDateTime>

// The program's idea of the present moment, so that dates proposed in file names, login times
// and date computations can be tested. Windows reach it through UiServices::clock().
class Clock {
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const = 0;      // local time
    QDate today() const { return now().date(); }
};
