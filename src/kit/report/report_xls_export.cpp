#include "report_xls_export.h"

#include "report_document.h"
#include "report_page_grid.h"

#include "sheet_error.h"
#include "workbook.h"
#include "xls_writer.h"

bool ReportXlsExport::write(const ReportDocument &document, const QString &path, QString *error)
{
    Workbook book;
    for (int first = 0; first < document.pageCount(); first += PagesPerSheet) {
        const int last = qMin(first + PagesPerSheet, document.pageCount());
        Sheet sheet(last - first > 1 ? QStringLiteral("第%1-%2页").arg(first + 1).arg(last)
                                     : QStringLiteral("第%1页").arg(first + 1));
        int rowOffset = 0;
        for (int page = first; page < last; ++page) {
            const ReportPageGrid grid(document.pages.at(page));
            for (const ReportPageGrid::Cell &c : grid.cells())
                sheet.setCell(rowOffset + c.row, c.column, Cell::text(c.text));
            rowOffset += grid.rowCount() + 1;   // a blank row where one page ends
        }
        book.addSheet(std::move(sheet));
    }
    if (book.sheetCount() == 0)
        book.addSheet(Sheet(QStringLiteral("第1页")));
    try {
        XlsWriter::write(book, path);
    } catch (const SheetError &e) {
        if (error)
            *error = e.message();
        return false;
    }
    return true;
}
