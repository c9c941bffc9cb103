/*
 * Copies XML elements through unchanged and parses number and boolean texts, writing the
 * out-parameter only on success, so a failed parse keeps the caller's value.
 */
#include "report_xml.h"

QString reportXmlCaptureElement(QXmlStreamReader &reader)
{
    QString xml;
    QXmlStreamWriter out(&xml);
    // Counts open elements from the start token the reader stands on; e.g. <a><b/></a> runs 1, 2,
    // 1, 0 and stops with the reader on the closing a.
    int depth = 0;
    do {
        // Indentation is the writer's business; keeping it here would pile up on every save.
        if (!reader.isWhitespace())
            out.writeCurrentToken(reader);
        if (reader.isStartElement())
            ++depth;
        else if (reader.isEndElement())
            --depth;
        if (depth == 0)
            break;
        reader.readNext();
    } while (!reader.atEnd());
    return xml;
}

void reportXmlReplayElement(QXmlStreamWriter &writer, const QString &xml)
{
    QXmlStreamReader in(xml);
    while (!in.atEnd()) {
        in.readNext();
        if (in.isStartDocument() || in.isEndDocument() || in.hasError())
            continue;
        writer.writeCurrentToken(in);
    }
}

bool reportXmlInt(QStringView text, int *value)
{
    bool ok = false;
    const int v = text.toInt(&ok);
    if (ok)
        *value = v;
    return ok;
}

bool reportXmlDouble(QStringView text, double *value)
{
    bool ok = false;
    const double v = text.toDouble(&ok);
    if (ok)
        *value = v;
    return ok;
}

bool reportXmlBool(QStringView text, bool *value)
{
    // Only these four exact texts parse; "True" or " 1" fail and leave value as it was.
    if (text == u"1" || text == u"true") {
        *value = true;
        return true;
    }
    if (text == u"0" || text == u"false") {
        *value = false;
        return true;
    }
    return false;
}
