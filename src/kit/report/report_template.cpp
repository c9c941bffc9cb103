/*
 * Reads and writes report templates as XML and answers questions about their objects. fromXml
 * builds into a local template and assigns it only when parsing succeeded, so a failed load leaves
 * the current template unchanged. Root attributes and child elements it does not know are
 * captured, and toXml writes them back after the known parts. loadFile and saveFile add file I/O
 * around the XML.
 */
#include "report_template.h"

#include "report_expression.h"
#include "report_xml.h"

#include <QFile>
#include <QSaveFile>
#include <QSet>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

QString ReportTemplate::uniqueObjectName(const QString &prefix) const
{
    QSet<QString> used;
    for (const ReportBand &b : bands) {
        for (const ReportObject &o : b.objects)
            used.insert(o.name);
    }
    // Counts up from 1. Example: with "Text1" and "Text2" taken, the prefix "Text" gives "Text3".
    // The used set is finite, so the loop ends.
    for (int n = 1;; ++n) {
        const QString name = prefix + QString::number(n);
        if (!used.contains(name))
            return name;
    }
}

bool ReportTemplate::usesPageCount() const
{
    for (const ReportBand &b : bands) {
        for (const ReportObject &o : b.objects) {
            // Picture text may be Base64 image data rather than an expression, so it is not
            // searched for the page-count name.
            if (o.kind != ReportObject::Kind::Picture
                && ReportExpression::names(o.text).contains(ReportExpression::PageCountName))
                return true;
        }
    }
    return false;
}

bool ReportTemplate::fromXml(const QByteArray &xml, QString *error)
{
    ReportTemplate t;
    QString problem;
    QXmlStreamReader r(xml);
    // The first element must be the report root; any other file is rejected with a message for the
    // operator.
    if (!r.readNextStartElement() || r.name() != u"quendrelReport") {
        if (error)
            *error = QStringLiteral("不是报表模板文件");
        return false;
    }
    for (const QXmlStreamAttribute &a : r.attributes()) {
        // A version that does not parse as an integer is kept among the extra attributes.
        if (a.qualifiedName() == u"version" && reportXmlInt(a.value(), &t.version))
            continue;
        t.extraAttributes.append(a);
    }
    while (r.readNextStartElement()) {
        // A repeated page element replaces the earlier one, bands append in file order, and
        // anything else is kept whole as captured text.
        if (r.name() == u"page")
            t.page = ReportPageSetup::read(r);
        else if (r.name() == u"band")
            t.bands.append(ReportBand::read(r, &problem));
        else
            t.extraElements.append(reportXmlCaptureElement(r));
    }
    // An XML syntax error takes the place of any band problem and reports the line number.
    if (r.hasError())
        problem = QStringLiteral("第%1行：%2").arg(r.lineNumber()).arg(r.errorString());
    if (!problem.isEmpty()) {
        if (error)
            *error = problem;
        return false;
    }
    *this = t;
    return true;
}

QByteArray ReportTemplate::toXml() const
{
    QByteArray xml;
    QXmlStreamWriter w(&xml);
    w.setAutoFormatting(true);
    w.setAutoFormattingIndent(2);
    w.writeStartDocument();
    w.writeStartElement(QStringLiteral("quendrelReport"));
    // The version comes first, then the captured attributes in the order they were read.
    w.writeAttribute(QStringLiteral("version"), QString::number(version));
    for (const QXmlStreamAttribute &a : extraAttributes)
        w.writeAttribute(a.qualifiedName().toString(), a.value().toString());
    page.write(w);
    for (const ReportBand &b : bands)
        b.write(w);
    for (const QString &e : extraElements)
        reportXmlReplayElement(w, e);
    w.writeEndElement();
    w.writeEndDocument();
    return xml;
}

bool ReportTemplate::loadFile(const QString &path, QString *error)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        if (error)
            *error = f.errorString();
        return false;
    }
    return fromXml(f.readAll(), error);
}

bool ReportTemplate::saveFile(const QString &path, QString *error) const
{
    // Written aside and renamed, so a failed save never leaves half a template behind.
    QSaveFile f(path);
    // Nothing replaces the target file until commit succeeds; on any failure the earlier file
    // stays as it was.
    if (!f.open(QIODevice::WriteOnly) || f.write(toXml()) < 0 || !f.commit()) {
        if (error)
            *error = f.errorString();
        return false;
    }
    return true;
}
