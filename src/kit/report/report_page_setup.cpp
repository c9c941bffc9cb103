/*
 * Converts a template's paper and margins between stored tenths of a millimetre, Qt's page layout
 * in millimetres and the attributes of a page element. pageLayout divides by ten and setPageLayout
 * multiplies by ten, rounding to whole tenths. read keeps unknown or rejected attributes in
 * extraAttributes, and write appends them after the known ones, so they survive a round trip.
 */
#include "report_page_setup.h"

#include "report_xml.h"

#include <QMarginsF>
#include <QPageSize>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

QSize ReportPageSetup::pageSize() const
{
    // Landscape swaps the upright sizes: 2100 × 2970 becomes 2970 × 2100.
    return landscape ? QSize(paperHeight, paperWidth) : QSize(paperWidth, paperHeight);
}

QPageLayout ReportPageSetup::pageLayout() const
{
    const QPageSize size(QSizeF(paperWidth / 10.0, paperHeight / 10.0), QPageSize::Millimeter);
    return QPageLayout(size, landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                       QMarginsF(leftMargin / 10.0, topMargin / 10.0, rightMargin / 10.0,
                                 bottomMargin / 10.0),
                       QPageLayout::Millimeter);
}

void ReportPageSetup::setPageLayout(const QPageLayout &layout)
{
    const QSizeF paper = layout.pageSize().size(QPageSize::Millimeter);
    // Rounds to whole tenths, so 210.04 mm is stored as 2100.
    paperWidth = qRound(paper.width() * 10);
    paperHeight = qRound(paper.height() * 10);
    landscape = layout.orientation() == QPageLayout::Landscape;
    const QMarginsF m = layout.margins(QPageLayout::Millimeter);
    leftMargin = qRound(m.left() * 10);
    topMargin = qRound(m.top() * 10);
    rightMargin = qRound(m.right() * 10);
    bottomMargin = qRound(m.bottom() * 10);
}

ReportPageSetup ReportPageSetup::read(QXmlStreamReader &reader)
{
    ReportPageSetup p;
    for (const QXmlStreamAttribute &a : reader.attributes()) {
        const QStringView name = a.qualifiedName();
        const QStringView value = a.value();
        bool known = false;
        // Width and height count as known only when they parse and are positive; otherwise the
        // attribute is kept among the extras.
        if (name == u"width")
            known = reportXmlInt(value, &p.paperWidth) && p.paperWidth > 0;
        else if (name == u"height")
            known = reportXmlInt(value, &p.paperHeight) && p.paperHeight > 0;
        else if (name == u"orientation") {
            // Any other orientation value leaves landscape false and is kept among the extras.
            known = value == u"portrait" || value == u"landscape";
            if (known)
                p.landscape = value == u"landscape";
        } else if (name == u"left")
            known = reportXmlInt(value, &p.leftMargin);
        else if (name == u"top")
            known = reportXmlInt(value, &p.topMargin);
        else if (name == u"right")
            known = reportXmlInt(value, &p.rightMargin);
        else if (name == u"bottom")
            known = reportXmlInt(value, &p.bottomMargin);
        // A kept attribute is written back unchanged by write.
        if (!known)
            p.extraAttributes.append(a);
    }
    // Any child elements of page are skipped and not kept; this leaves the reader on the end
    // element, as read promises.
    reader.skipCurrentElement();
    return p;
}

void ReportPageSetup::write(QXmlStreamWriter &w) const
{
    w.writeStartElement(QStringLiteral("page"));
    // Every known attribute is written, even at its default, always in this order.
    w.writeAttribute(QStringLiteral("width"), QString::number(paperWidth));
    w.writeAttribute(QStringLiteral("height"), QString::number(paperHeight));
    w.writeAttribute(QStringLiteral("orientation"),
                     landscape ? QStringLiteral("landscape") : QStringLiteral("portrait"));
    w.writeAttribute(QStringLiteral("left"), QString::number(leftMargin));
    w.writeAttribute(QStringLiteral("top"), QString::number(topMargin));
    w.writeAttribute(QStringLiteral("right"), QString::number(rightMargin));
    w.writeAttribute(QStringLiteral("bottom"), QString::number(bottomMargin));
    for (const QXmlStreamAttribute &a : extraAttributes)
        w.writeAttribute(a.qualifiedName().toString(), a.value().toString());
    w.writeEndElement();
}
