#include "xls_reader.h"

#include "biff_parser.h"
#include "compound_file.h"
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
        throw e.withFile(path);
    }
}

Workbook XlsReader::readData(const QByteArray &data)
{
    if (data.startsWith("PK\x03\x04"))
        throw SheetError(SheetError::NewFormat);
    if (!CompoundFile::hasSignature(data))
        return BiffParser::parse(data);   // a bare BIFF stream of an old Excel, or no workbook at all

    // Excel 97 and later name the stream Workbook, Excel 5.0 and 95 name it Book.
    static const QStringList names{QStringLiteral("Workbook"), QStringLiteral("Book"),
                                   QStringLiteral("EncryptedPackage")};
    QString found;
    const QByteArray stream = CompoundFile::readStream(data, names, &found);
    if (found == names.at(2))
        throw SheetError(SheetError::Encrypted);   // a password-protected .xlsx
    if (found.isEmpty())
        throw SheetError(SheetError::NotExcel);    // another program's compound file
    try {
        return BiffParser::parse(stream);
    } catch (const SheetError &e) {
        // An Excel stream that holds no BIFF has been overwritten.
        if (e.kind() == SheetError::NotExcel)
            throw SheetError(SheetError::Damaged);
        throw;
    }
}
