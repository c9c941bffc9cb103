#pragma once

#include <QString>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

// Small helpers shared by the template classes' XML reading and writing.

// Reads the element the reader stands on, with everything inside it, and returns it as XML
// text, so that an element this version does not know survives a load and a save.
QString reportXmlCaptureElement(QXmlStreamReader &reader);
// Writes an element captured by reportXmlCaptureElement back out.
void reportXmlReplayElement(QXmlStreamWriter &writer, const QString &xml);

bool reportXmlInt(QStringView text, int *value);
bool reportXmlDouble(QStringView text, double *value);
bool reportXmlBool(QStringView text, bool *value);
inline QString reportXmlBoolText(bool value) { return value ? QStringLiteral("1") : QStringLiteral("0"); }
