#pragma once

#include "clock.h"

// A clock for tests: stands still at the moment it is set to.
class FixedClock : public Clock {
public:
    explicit FixedClock(const QDateTime &now = QDateTime(QDate(2024, 1, 1), QTime(9, 0)));
    QDateTime now() const override { return m_now; }
    void setNow(const QDateTime &now) { m_now = now; }
    void setToday(const QDate &date) { m_now.setDate(date); }   // keeps the time of day

private:
    QDateTime m_now;
};
