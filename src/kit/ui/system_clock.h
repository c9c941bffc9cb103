#pragma once

#include "clock.h"

// The computer's clock, in local time.
class SystemClock : public Clock {
public:
    QDateTime now() const override;
};
