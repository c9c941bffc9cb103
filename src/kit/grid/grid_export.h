#pragma once

#include <QDate>
#include <QString>

class DataGrid;

// Export of a list grid to an Excel 97-2003 workbook (.xls).

// Writes one sheet: a title row of the visible columns' captions (two rows when the grid shows
// two-level titles), one row per row of the grid's current view (its filter and sort), values as
// the dataset holds them (numbers as numbers, dates as dates, lookups as shown), then the footer
// row when the grid has one. Throws SheetError when the file cannot be written; a failure leaves
// no partial file behind and an existing file untouched.
void ExportGridToXls(const DataGrid *grid, const QString &path);

// The file name the save dialog proposes: the list's title or kind word and the date, e.g.
// 入职的职员列表20240105.
QString XlsExportProposal(const QString &prefix, const QDate &date);

// The chosen name with ".Xls" appended unless it already ends in "XLS" in any letter case.
QString XlsExportFileName(const QString &chosen);

// The export command of the list windows: asks the file dialog service for the name (proposing
// prefix + today), exports, and says "导出成功！" or "导出失败！". False when the operator
// cancelled or the export failed.
bool ExportGridWithDialog(const DataGrid *grid, const QString &prefix);
// The same with a name of the caller's own to propose.
bool ExportGridWithProposal(const DataGrid *grid, const QString &proposedName);
