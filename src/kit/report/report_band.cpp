/*
 * Reads and writes one band of a template as a band XML element, and gives each band type its
 * caption and its name in the file. read and write share typeName, so the names written are the
 * ones read back. Attributes and child elements that read does not recognise are kept in
 * extraAttributes and extraElements and written back after the known ones. This carries parts of a
 * file that this code does not handle through a load and save.
 */
#include "report_band.h"

#include "report_xml.h"

#include <QXmlStreamReader>
#include <QXmlStreamWriter>

QList<ReportBand::Type> ReportBand::allTypes()
{
    // read matches a type name by searching this list, so a type left out of it could not be read
    // back.
    return { Type::ReportTitle, Type::PageHeader, Type::MasterHeader, Type::GroupHeader,
             Type::MasterData, Type::DetailHeader, Type::DetailData, Type::DetailFooter,
             Type::GroupFooter, Type::MasterFooter, Type::ReportSummary, Type::PageFooter };
}

QString ReportBand::typeCaption(Type type)
{
    switch (type) {
    case Type::ReportTitle: return QStringLiteral("报表标题");
    case Type::PageHeader: return QStringLiteral("页眉");
    case Type::MasterHeader: return QStringLiteral("主项表头");
    case Type::GroupHeader: return QStringLiteral("分组头");
    case Type::MasterData: return QStringLiteral("主项数据");
    case Type::DetailHeader: return QStringLiteral("明细表头");
    case Type::DetailData: return QStringLiteral("明细数据");
    case Type::DetailFooter: return QStringLiteral("明细表尾");
    case Type::GroupFooter: return QStringLiteral("分组尾");
    case Type::MasterFooter: return QStringLiteral("主项表尾");
    case Type::ReportSummary: return QStringLiteral("报表合计");
    case Type::PageFooter: return QStringLiteral("页脚");
    }
    // Reached only for a value outside the enumerators; the caption is then empty.
    return {};
}

QString ReportBand::typeName(Type type)
{
    switch (type) {
    case Type::ReportTitle: return QStringLiteral("title");
    case Type::PageHeader: return QStringLiteral("pageHeader");
    case Type::MasterHeader: return QStringLiteral("masterHeader");
    case Type::GroupHeader: return QStringLiteral("groupHeader");
    case Type::MasterData: return QStringLiteral("masterData");
    case Type::DetailHeader: return QStringLiteral("detailHeader");
    case Type::DetailData: return QStringLiteral("detailData");
    case Type::DetailFooter: return QStringLiteral("detailFooter");
    case Type::GroupFooter: return QStringLiteral("groupFooter");
    case Type::MasterFooter: return QStringLiteral("masterFooter");
    case Type::ReportSummary: return QStringLiteral("summary");
    case Type::PageFooter: return QStringLiteral("pageFooter");
    }
    return {};
}

ReportBand ReportBand::read(QXmlStreamReader &reader, QString *error)
{
    ReportBand b;
    bool typeFound = false;
    for (const QXmlStreamAttribute &a : reader.attributes()) {
        const QStringView name = a.qualifiedName();
        const QStringView value = a.value();
        bool known = false;
        // A type name that matches no type leaves the default MasterData and keeps the attribute
        // as an extra one, and the missing-type error below is set.
        if (name == u"type") {
            for (Type t : allTypes()) {
                if (typeName(t) == value) {
                    b.type = t;
                    known = typeFound = true;
                }
            }
        } else if (name == u"height") {
            // A height that does not parse, or that is negative, counts as unknown, and the
            // attribute is carried along as an extra one.
            known = reportXmlInt(value, &b.height) && b.height >= 0;
        } else if (name == u"link") {
            b.link = value.toString();
            known = true;
        } else if (name == u"condition") {
            b.condition = value.toString();
            known = true;
        } else if (name == u"printIf") {
            b.printIf = value.toString();
            known = true;
        } else if (name == u"newPage") {
            // Text that reportXmlBool does not accept makes the attribute an extra one.
            known = reportXmlBool(value, &b.newPage);
        } else if (name == u"repeat") {
            known = reportXmlBool(value, &b.repeatOnEveryPage);
        }
        if (!known)
            b.extraAttributes.append(a);
    }
    // Only the first error of a load is kept: an error set earlier is not overwritten. The band is
    // still read and returned.
    if (!typeFound && error && error->isEmpty())
        *error = QStringLiteral("第%1行：栏目类型无效").arg(reader.lineNumber());
    // Reads the children up to this band's end element. Objects go through ReportObject::read and
    // any other element is captured whole; each leaves the reader past that child, so the first
    // end element met here is the band's own.
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isEndElement())
            break;
        if (!reader.isStartElement())
            continue;
        if (ReportObject::isObjectElement(reader.name()))
            b.objects.append(ReportObject::read(reader));
        else
            b.extraElements.append(reportXmlCaptureElement(reader));
    }
    return b;
}

void ReportBand::write(QXmlStreamWriter &w) const
{
    w.writeStartElement(QStringLiteral("band"));
    w.writeAttribute(QStringLiteral("type"), typeName(type));
    // Type and height are always written; the other attributes only when they differ from their
    // defaults, which read restores when they are absent.
    w.writeAttribute(QStringLiteral("height"), QString::number(height));
    if (!link.isEmpty())
        w.writeAttribute(QStringLiteral("link"), link);
    if (!condition.isEmpty())
        w.writeAttribute(QStringLiteral("condition"), condition);
    if (!printIf.isEmpty())
        w.writeAttribute(QStringLiteral("printIf"), printIf);
    if (newPage)
        w.writeAttribute(QStringLiteral("newPage"), reportXmlBoolText(newPage));
    if (repeatOnEveryPage)
        w.writeAttribute(QStringLiteral("repeat"), reportXmlBoolText(repeatOnEveryPage));
    // Unrecognised attributes are written back as they were read.
    for (const QXmlStreamAttribute &a : extraAttributes)
        w.writeAttribute(a.qualifiedName().toString(), a.value().toString());
    for (const ReportObject &o : objects)
        o.write(w);
    // Captured elements are replayed after all objects, whatever their place among the objects was
    // in the file.
    for (const QString &xml : extraElements)
        reportXmlReplayElement(w, xml);
    w.writeEndElement();
}
