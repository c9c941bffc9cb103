#pragma once

#include "report_page.h"

class QPainter;

// The one routine that paints built pages, for the screen, the printer and PDF alike.
class ReportRenderer {
public:
    // Paints page on painter, whose transformation must map tenths of a millimetre to the
    // device (see unitScale).
    static void paintPage(QPainter *painter, const ReportPage &page);
    static void paintPrimitive(QPainter *painter, const ReportPrimitive &p);
    // Device pixels per tenth of a millimetre at the device's resolution.
    static double unitScale(const QPainter *painter);
};
