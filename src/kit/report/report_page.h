#pragma once

#include "report_primitive.h"

#include <QList>
#include <QSize>

// One built page: its size and what stands on it (tenths of a millimetre).
struct ReportPage {
    QSize size;
    QList<ReportPrimitive> primitives;
};
