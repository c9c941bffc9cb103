#include "xls_reader.h"

#include "biff8_parser.h"
#include "compound_file.h"
#include "freexl_reader.h"
#include "sheet_error.h"

#include <QFile>
#include <QStringList>

Workbook XlsReader::read(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw SheetError(SheetError::CannotOpen, path);
    const QByteArray data = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw SheetError(SheetError::CannotOpen, path);
    file.close();
    try {
        return readData(data);
    } catch (const SheetError &e) {
        if (e.kind() != SheetError::OldFormat)
            throw e.withFile(path);
    }
    try {
        return FreeXlReader::read(path);
    } catch (const SheetError &e) {
        // An old workbook FreeXL cannot take (it reads compound files only) is still an Excel file.
        if (e.kind() == SheetError::NotExcel)
            throw SheetError(SheetError::OldFormat, path);
        throw;
    }
}

Workbook XlsReader::readData(const QByteArray &data)
{
    if (data.startsWith("PK\x03\x04"))
        throw SheetError(SheetError::NewFormat);
    if (!CompoundFile::hasSignature(data))
        return Biff8Parser::parse(data);   // a bare BIFF stream of an old Excel, or no workbook at all

    static const QStringList names{QStringLiteral("Workbook"), QStringLiteral("Book"),
                                   QStringLiteral("EncryptedPackage")};
    QString found;
    const QByteArray stream = CompoundFile::readStream(data, names, &found);
    if (found == names.at(0))
        return Biff8Parser::parse(stream);
    if (found == names.at(1))
        throw SheetError(SheetError::OldFormat);   // Excel 5 and 95
    if (found == names.at(2))
        throw SheetError(SheetError::Encrypted);   // a password-protected .xlsx
    throw SheetError(SheetError::NotExcel);        // another program's compound file
}
