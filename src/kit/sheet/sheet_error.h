#pragma once

#include <QByteArray>
#include <QString>

#include <exception>

// A workbook that cannot be read or written. The message names the file and says what is wrong
// in words a clerk understands; what() holds its UTF-8.
class SheetError : public std::exception {
public:
    enum Kind {
        CannotOpen,   // the file cannot be opened for reading
        NotExcel,     // not an Excel workbook at all (text, random bytes, another program's file)
        NewFormat,    // an Excel 2007+ workbook (.xlsx), perhaps renamed .xls
        OldFormat,    // a workbook older than Excel 5.0 (Excel 2.x to 4.0)
        Damaged,      // an Excel workbook whose structure is broken or truncated
        Encrypted,    // protected by a password
        NoSheets,     // holds no worksheet
        TooLarge,     // a sheet exceeds 65,536 rows or 256 columns
        TextTooLong,  // a cell text exceeds 32,767 characters
        CannotWrite   // the file cannot be written
    };

    // fileName may be left empty by the parsing code; XlsReader and XlsWriter add it.
    explicit SheetError(Kind kind, const QString &fileName = {}, const QString &sheetName = {},
                        const QString &detail = {});

    Kind kind() const { return m_kind; }
    QString fileName() const { return m_fileName; }
    QString message() const { return m_message; }
    const char *what() const noexcept override { return m_utf8.constData(); }

    // The same error, naming the given file.
    SheetError withFile(const QString &fileName) const;

private:
    Kind m_kind;
    QString m_fileName;
    QString m_sheetName;
    QString m_detail;
    QString m_message;
    QByteArray m_utf8;
};
