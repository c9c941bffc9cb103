/*
 * Evaluates the expressions in formatted text and paints the result. layout calls evaluate while
 * pages are built, so the page holds HTML in which each bracketed expression is already replaced.
 * paint builds a fresh QTextDocument from that HTML on every call and lays it out in the target
 * device's pixels, inside the primitive's rect minus its padding.
 */
#include "report_rich_text.h"

#include "pdf_text.h"
#include "report_text_layout.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

QString ReportRichText::evaluate(const QString &html, const QFont &defaultFont,
                                 const ReportExpression::Resolver &resolve)
{
    QTextDocument doc;
    doc.setDefaultFont(defaultFont);
    doc.setHtml(html);
    struct Change {
        int position;
        int length;
        QTextCharFormat format;
        QString text;
    };
    QList<Change> changes;
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QString text = fragment.text();
            // A fragment is a run of text in one format. An expression split across formats is
            // never seen whole, so it stays as written.
            if (!fragment.isValid() || !text.contains(QLatin1Char('[')))
                continue;
            const QString value = ReportExpression::evaluate(text, resolve, QString());
            // Fragments whose value equals their text are left out, so an HTML with nothing to
            // replace is returned as it came.
            if (value != text)
                changes.append({ fragment.position(), fragment.length(), fragment.charFormat(), value });
        }
    }
    if (changes.isEmpty())
        return html;
    QTextCursor cursor(&doc);
    // From the end, so the positions of the changes still to come stay right.
    for (qsizetype i = changes.size() - 1; i >= 0; --i) {
        const Change &c = changes.at(i);
        cursor.setPosition(c.position);
        cursor.setPosition(c.position + c.length, QTextCursor::KeepAnchor);
        // Passing the replaced run's format keeps the value looking like the expression it stands
        // for.
        cursor.insertText(c.text, c.format);
    }
    return doc.toHtml();
}

ReportPrimitive ReportRichText::layout(const ReportObject &o, const QRectF &rect,
                                       const ReportExpression::Resolver &resolve)
{
    ReportPrimitive p;
    p.kind = ReportPrimitive::Kind::RichText;
    p.rect = rect;
    p.font = o.font();
    p.html = evaluate(o.text, p.font, resolve);
    p.color = o.color;
    p.fill = o.fill;
    p.frame = o.frame;
    p.lineWidth = o.lineWidth;
    return p;
}

void ReportRichText::paint(QPainter *painter, const ReportPrimitive &p, double unitScale)
{
    // A scale of zero would divide by zero in the scale step below.
    if (unitScale <= 0)
        return;
    // Laid out for the device it is painted on, in its pixels, as a printed document is.
    QTextDocument doc;
    // Laying out with the device's own metrics makes line breaks match what is actually drawn on
    // that device.
    doc.documentLayout()->setPaintDevice(painter->device());
    doc.setDocumentMargin(0);
    doc.setDefaultFont(PdfText::paperFont(p.font));
    doc.setHtml(p.html);
    // The box width minus the padding on both sides, converted to device pixels.
    doc.setTextWidth((p.rect.width() - 2 * ReportTextLayout::PaddingX) * unitScale);
    painter->save();
    painter->setClipRect(p.rect, Qt::IntersectClip);
    painter->translate(p.rect.left() + ReportTextLayout::PaddingX, p.rect.top() + ReportTextLayout::PaddingY);
    // Undoes unitScale, so the document's pixel coordinates land on the page's tenths of a
    // millimetre.
    painter->scale(1 / unitScale, 1 / unitScale);
    QAbstractTextDocumentLayout::PaintContext context;
    // Sets the text colour for runs that carry no colour of their own.
    context.palette.setColor(QPalette::Text, p.color);
    doc.documentLayout()->draw(painter, context);
    painter->restore();
}
