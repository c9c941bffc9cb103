#pragma once

#include "report_object.h"
#include "report_primitive.h"

#include <QRectF>
#include <QString>

// Text at an angle, turned about the centre of its frame. Its lines are laid out in an
// unturned box around that centre: as wide as the frame for angles nearer the horizontal, as
// wide as the frame is tall for angles nearer the vertical.
class ReportAngledLabel {
public:
    static ReportPrimitive layout(const ReportObject &object, const QRectF &rect, const QString &text);
};
