#pragma once

#include "report_expression.h"
#include "report_object.h"
#include "report_primitive.h"

#include <QRectF>
#include <QString>

class QPainter;

// Formatted text of a template (HTML as the designer's editor writes it). Its expressions are
// evaluated in the text; the page keeps the evaluated HTML and each device lays it out itself.
class ReportRichText {
public:
    // The HTML with each [expression] in its text replaced by its value. A value takes the
    // format of the characters it replaces; an expression must stand in one format to count.
    static QString evaluate(const QString &html, const QFont &defaultFont,
                            const ReportExpression::Resolver &resolve);
    static ReportPrimitive layout(const ReportObject &object, const QRectF &rect,
                                  const ReportExpression::Resolver &resolve);
    // Paints a RichText primitive; unitScale is device pixels per tenth of a millimetre.
    static void paint(QPainter *painter, const ReportPrimitive &primitive, double unitScale);
};
