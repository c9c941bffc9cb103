/*
 * Turns a workbook of Excel 5.0 or earlier into a Workbook through FreeXL. read opens the file
 * into a Handle whose destructor closes it on every exit, including each throw. It rejects
 * password-protected files, takes the 1904 date flag, then walks each sheet's rows and columns and
 * converts every FreeXL cell value with cellOf. Date, date-time and time values arrive as text,
 * and dateCell parses them back into UTC date-times tagged with the built-in format ids 14, 22 or
 * 21. Any FreeXL failure after opening becomes a Damaged SheetError naming the path.
 */
#include "freexl_reader.h"

#include "sheet_error.h"

#include <QFile>

#include <freexl.h>

namespace {

// Closes the FreeXL handle on every way out.
class Handle {
public:
    ~Handle()
    {
        if (m_handle)
            freexl_close(m_handle);
    }
    // Handed to freexl_open so the library writes its handle straight into m_handle, which the
    // destructor then closes.
    const void **out() { return &m_handle; }
    const void *get() const { return m_handle; }

private:
    const void *m_handle = nullptr;
};

// FreeXL hands dates over as "yyyy-MM-dd" (format 14), "yyyy-MM-dd HH:mm:ss" (22) or
// "HH:mm:ss" (21, a time of day: the fraction of day 0, 1899-12-31 in the 1900 date system).
// A text it could not make sense of stays text.
Cell dateCell(const char *text, int formatId)
{
    const QString value = QString::fromLatin1(text);
    // For a date or date-time, the date is the first ten characters: "2021-03-04 10:20:30" gives
    // 2021-03-04.
    const QDate date = formatId == 21 ? QDate(1899, 12, 31)
                                      : QDate::fromString(value.left(10), QStringLiteral("yyyy-MM-dd"));
    // A plain date takes midnight, and a time is parsed from the whole text; a date-time uses the
    // part after the space, so "2021-03-04 10:20:30".mid(11) is "10:20:30".
    const QTime time = formatId == 14 ? QTime(0, 0)
                                      : QTime::fromString(formatId == 21 ? value : value.mid(11),
                                                          QStringLiteral("HH:mm:ss"));
    if (!date.isValid() || !time.isValid())
        return Cell::text(value);
    // UTC keeps local time zones and daylight-saving gaps from shifting the stored value.
    return Cell::dateTime(QDateTime(date, time, Qt::UTC), formatId);
}

Cell cellOf(const FreeXL_CellValue &value)
{
    switch (value.type) {
    case FREEXL_CELL_INT:
        return Cell::number(value.value.int_value);
    case FREEXL_CELL_DOUBLE:
        return Cell::number(value.value.double_value);
    case FREEXL_CELL_TEXT:
    case FREEXL_CELL_SST_TEXT:
        return Cell::text(QString::fromUtf8(value.value.text_value));
    case FREEXL_CELL_DATE:
        return dateCell(value.value.text_value, 14);
    case FREEXL_CELL_DATETIME:
        return dateCell(value.value.text_value, 22);
    case FREEXL_CELL_TIME:
        return dateCell(value.value.text_value, 21);
    // Any other FreeXL cell type gives a default-constructed Cell.
    default:
        return Cell();
    }
}

} // namespace

Workbook FreeXlReader::read(const QString &path)
{
    Handle handle;
    // QFile::encodeName gives the path in the local 8-bit file-name encoding that FreeXL's C
    // interface takes.
    const int opened = freexl_open(QFile::encodeName(path).constData(), handle.out());
    if (opened != FREEXL_OK) {
        if (opened == FREEXL_FILE_NOT_FOUND)
            throw SheetError(SheetError::CannotOpen, path);
        if (opened == FREEXL_INVALID_CFBF_HEADER)
            throw SheetError(SheetError::NotExcel, path);
        throw SheetError(SheetError::Damaged, path);
    }
    unsigned int info = 0;
    if (freexl_get_info(handle.get(), FREEXL_BIFF_PASSWORD, &info) == FREEXL_OK
        && info == FREEXL_BIFF_OBFUSCATED)
        throw SheetError(SheetError::Encrypted, path);

    Workbook workbook;
    // When the date mode cannot be queried, the workbook keeps its default date mode.
    if (freexl_get_info(handle.get(), FREEXL_BIFF_DATEMODE, &info) == FREEXL_OK)
        workbook.setDateMode1904(info == FREEXL_BIFF_DATEMODE_1904);
    unsigned int sheets = 0;
    if (freexl_get_info(handle.get(), FREEXL_BIFF_SHEET_COUNT, &sheets) != FREEXL_OK)
        throw SheetError(SheetError::Damaged, path);
    // Sheet indices are passed as quint16, so the loop stops short of 0xFFFF to keep every index
    // within that type.
    for (unsigned int s = 0; s < sheets && s < 0xFFFF; ++s) {
        const char *name = nullptr;
        // Selecting the sheet is what makes the dimension and cell calls below act on it.
        if (freexl_get_worksheet_name(handle.get(), quint16(s), &name) != FREEXL_OK
            || freexl_select_active_worksheet(handle.get(), quint16(s)) != FREEXL_OK)
            throw SheetError(SheetError::Damaged, path);
        unsigned int rows = 0;
        unsigned short columns = 0;
        if (freexl_worksheet_dimensions(handle.get(), &rows, &columns) != FREEXL_OK)
            throw SheetError(SheetError::Damaged, path);
        Sheet sheet(QString::fromUtf8(name));
        // Rows and columns are capped at 65536 and 256, the BIFF grid, whatever dimensions the
        // file reports.
        for (unsigned int r = 0; r < rows && r < 65536; ++r) {
            for (unsigned short c = 0; c < columns && c < 256; ++c) {
                FreeXL_CellValue value;
                if (freexl_get_cell_value(handle.get(), r, c, &value) != FREEXL_OK)
                    throw SheetError(SheetError::Damaged, path);
                // Cells come left to right within a row, so each setCell takes the quick append
                // path of Sheet::find.
                sheet.setCell(int(r), int(c), cellOf(value));
            }
        }
        workbook.addSheet(std::move(sheet));
    }
    // A file that reports zero sheets ends here instead of yielding an empty workbook.
    if (workbook.sheetCount() == 0)
        throw SheetError(SheetError::NoSheets, path);
    return workbook;
}
