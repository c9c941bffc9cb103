/*
 * Builds one sheet of title rows, data rows and an optional footer row, puts it into a Workbook
 * and hands that to XlsWriter. The dialog wrappers get a name from the file dialog service, add
 * the extension, export, and report the result through the prompter. The title splits into two
 * rows at '|' only when the grid uses two-level titles and some visible caption has a '|'.
 */
#include "grid_export.h"

#include "clock.h"
#include "data_grid.h"
#include "data_set.h"
#include "file_dialogs.h"
#include "grid_title_sort.h"
#include "prompter.h"
#include "ui_services.h"
#include "workbook.h"
#include "xls_writer.h"

#include <exception>

namespace {

// A date-time at midnight is a date (the record dates are kept as date-times).
QVariant exportValue(const QVariant &value)
{
    // A date-time at exactly 00:00 is written as a date cell, while one at 08:30 stays a
    // date-time.
    if (value.typeId() == QMetaType::QDateTime && !value.isNull() && value.toDateTime().time() == QTime(0, 0))
        return value.toDateTime().date();
    return value;
}

}   // namespace

void ExportGridToXls(const DataGrid *grid, const QString &path)
{
    const QList<int> columns = grid->visibleColumns();
    Sheet sheet(QStringLiteral("Sheet1"));
    int row = 0;
    bool twoLevels = false;
    // When neither condition holds, captions go whole onto one row, '|' included.
    if (grid->hasTwoLevelTitles())
        for (int c : columns)
            twoLevels = twoLevels || grid->column(c).caption().contains(QLatin1Char('|'));
    for (int i = 0; i < columns.size(); ++i) {
        // The sort marker belongs to the screen only.
        const QString title = GridPlainCaption(grid->column(columns[i]).caption());
        if (twoLevels) {
            // Section 0 is the text before the first '|' and section 1 is everything after it, so
            // "Pay|Base" gives "Pay" above "Base". A caption without '|' repeats whole on both
            // rows.
            sheet.setCell(row, i, Cell::text(title.section(QLatin1Char('|'), 0, 0)));
            sheet.setCell(row + 1, i, Cell::text(title.section(QLatin1Char('|'), 1)));
        } else {
            sheet.setCell(row, i, Cell::text(title));
        }
    }
    row += twoLevels ? 2 : 1;
    const DataSet *set = grid->dataSet();
    // A missing or closed dataset gives a sheet with titles only, plus a footer if the grid has
    // one.
    const int rows = set && set->isOpen() ? set->count() : 0;
    for (int r = 0; r < rows; ++r, ++row)
        for (int i = 0; i < columns.size(); ++i)
            sheet.setCell(row, i, Cell::fromVariant(exportValue(grid->cellValue(r, columns[i]))));
    if (grid->hasFooter())
        for (int i = 0; i < columns.size(); ++i)
            sheet.setCell(row, i, Cell::fromVariant(grid->footerValue(columns[i])));
    Workbook workbook;
    workbook.addSheet(std::move(sheet));
    XlsWriter::write(workbook, path);
}

QString XlsExportProposal(const QString &prefix, const QDate &date)
{
    // The date is added as eight digits, year then month then day, with no separators.
    return prefix + date.toString(QStringLiteral("yyyyMMdd"));
}

QString XlsExportFileName(const QString &chosen)
{
    // The check only looks at the ending, so "report" becomes "report.Xls", while "report.xls" and
    // "myxls" stay as they are.
    return chosen.endsWith(QLatin1String("XLS"), Qt::CaseInsensitive) ? chosen : chosen + QStringLiteral(".Xls");
}

bool ExportGridWithDialog(const DataGrid *grid, const QString &prefix)
{
    return ExportGridWithProposal(grid, XlsExportProposal(prefix, UiServices::clock().today()));
}

bool ExportGridWithProposal(const DataGrid *grid, const QString &proposedName)
{
    const QString chosen = UiServices::fileDialogs().saveFile(QStringLiteral("导出到Excel文件"), proposedName,
                                                              QStringLiteral("Excel (*.xls)"));
    if (chosen.isEmpty())
        return false;
    try {
        ExportGridToXls(grid, XlsExportFileName(chosen));
    } catch (const std::exception &) {
        UiServices::prompter().error(QStringLiteral("导出失败！"));
        return false;
    }
    UiServices::prompter().info(QStringLiteral("导出成功！"));
    return true;
}
