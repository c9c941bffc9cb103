// libFuzzer target for the .xls reader (Excel 97-2003 and Excel 5.0/95 files). Any input must
// end in a workbook or a SheetError: never a crash, a hang, a leak or undefined behaviour. Every
// cell of a workbook that was read must show its text under its format code (and the input's
// start, taken as a format code, must show values too); the workbook must also save, and what
// was saved must read back with the same number of values in every sheet.
#include "cell_text.h"
#include "format_code.h"
#include "sheet_error.h"
#include "xls_reader.h"
#include "xls_writer.h"

#include <cstdint>
#include <cstdlib>

namespace {

qsizetype valueCount(const Sheet &sheet)
{
    qsizetype count = 0;
    for (int r = 0; r < sheet.usedRowCount(); ++r)
        for (int c = 0, n = sheet.usedColumnCount(r); c < n; ++c)
            count += sheet.cell(r, c).isEmpty() ? 0 : 1;
    return count;
}

// The displayed text of every cell, as the import reads it.
void showAll(const Sheet &sheet)
{
    static const QLocale zh(QLocale::Chinese, QLocale::China);
    for (int r = 0; r < sheet.usedRowCount(); ++r)
        for (int c = 0, n = sheet.usedColumnCount(r); c < n; ++c)
            CellText::displayed(sheet.cell(r, c), zh);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    // The start of the input as a format code of its own, under a few kinds of value.
    const QString code = QString::fromUtf8(bytes.left(300));
    for (const double value : {-1234.5678, 0.0, 0.25, 45000.75, 1e300})
        FormatCode::number(value, code);
    FormatCode::text(QStringLiteral("张三"), code);

    Workbook book;
    try {
        book = XlsReader::readData(bytes);
    } catch (const SheetError &) {
        return 0;
    }

    for (int s = 0; s < book.sheetCount(); ++s)
        showAll(book.sheet(s));

    QByteArray saved;
    try {
        saved = XlsWriter::toData(book);
    } catch (const SheetError &e) {
        if (e.kind() == SheetError::TextTooLong)   // a LABEL may hold up to 65,535 characters
            return 0;
        std::abort();
    }
    const Workbook back = XlsReader::readData(saved);   // throwing here aborts the run
    if (back.sheetCount() != book.sheetCount() || back.activeSheet() != book.activeSheet())
        std::abort();
    for (int s = 0; s < book.sheetCount(); ++s) {
        if (valueCount(back.sheet(s)) != valueCount(book.sheet(s)))
            std::abort();
    }
    return 0;
}
