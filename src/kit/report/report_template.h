#pragma once

#include "report_band.h"
#include "report_page_setup.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QXmlStreamAttributes>

// A report template: page set-up and bands. Stored as XML of our own, UTF-8, whatever the
// file's extension (".rmf" reports, ".rls" grid reports):
//
//   <quendrelReport version="1">
//     <page width="2100" height="2970" orientation="portrait" left="100" top="100" right="100" bottom="100"/>
//     <band type="masterData" height="80" link="MyRMDBDataSet">
//       <text name="文本1" x="0" y="0" width="400" height="80" frame="ltrb">[MyRMDBDataSet.XM]</text>
//     </band>
//   </quendrelReport>
//
// Lengths are whole tenths of a millimetre; the paper is given upright and turned by the
// orientation. Bands: type (title, pageHeader, masterHeader, groupHeader, masterData,
// detailHeader, detailData, detailFooter, groupFooter, masterFooter, summary, pageFooter),
// height, link (data bands), condition (group header), printIf (an expression: the band prints
// only when it holds), newPage="1", repeat="1" (master header).
// Objects (text, line, rect, picture) have name, x, y, width, height relative to their band;
// text adds font, size (points), bold, italic, underline, color, fill, align (left, center,
// right), valign (top, middle, bottom), wrap (default 1), stretch, format, frame (any of
// "ltrb"), lineWidth, and the text itself as content; line and rect take color, fill (rect),
// lineWidth and stretch; a picture takes source (an expression naming a field) or embedded
// image data as Base64 content, fit (keepAspect, stretch, center) and frame. The add-in
// objects take the text attributes that apply to them: richText (HTML content with
// [expressions] in its text), barcode (type code128, code39, ean13 or qr; showText; the data as
// content), crossTable (link, rowField, columnField, valueField, function sum or count,
// headerWidth, cellWidth, cellHeight, format; the top-left caption as content), angledLabel
// (angle in degrees, counter-clockwise) and chineseMoney (the amount as content). Attributes left
// out have their default. Every object takes printIf and shrink="1" (a hidden object or an
// empty text closes up its line). Attributes and elements this version does not know are kept and
// written back, so a newer template survives a round trip through an older designer.
struct ReportTemplate {
    static constexpr int CurrentVersion = 1;

    int version = CurrentVersion;
    ReportPageSetup page;
    QList<ReportBand> bands;
    QXmlStreamAttributes extraAttributes;
    QStringList extraElements;

    bool isEmpty() const { return bands.isEmpty(); }
    // A name "<prefix><n>" that no object of the template has yet.
    QString uniqueObjectName(const QString &prefix) const;
    // Whether any text asks for the page count, which needs a second pass to know.
    bool usesPageCount() const;

    // Reads a template; on failure returns false and a reason (Chinese, for the operator).
    bool fromXml(const QByteArray &xml, QString *error);
    QByteArray toXml() const;
    bool loadFile(const QString &path, QString *error);
    bool saveFile(const QString &path, QString *error) const;
};
