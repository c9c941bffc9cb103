#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

class QIODevice;

// The OLE compound-file container that holds an .xls workbook's streams. Reading checks every
// sector reference, so a damaged or hostile file ends in SheetError::Damaged, never in a crash
// or an endless loop.
class CompoundFile {
public:
    static bool hasSignature(const QByteArray &file);

    // The contents of the first stream of the root storage whose name matches one of names
    // (ignoring case), in the order of names; foundName tells which. Throws SheetError::Damaged
    // for a broken container; returns an empty array with an empty foundName when no stream
    // matches.
    static QByteArray readStream(const QByteArray &file, const QStringList &names, QString *foundName);

    // Writes a container holding one stream of the given name. Returns false when the device
    // fails.
    static bool write(QIODevice &device, const QString &streamName, const QByteArray &stream);
};
