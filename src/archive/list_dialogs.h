#pragma once

#include <QStringList>

class DataGrid;
class DataSet;
class QWidget;

// The three list dialogs every list window shares, each on the caller's own grid or dataset.
// Only fields and columns whose caption holds Chinese characters are offered.

// 设置: which columns of the grid are shown, and whether its filter row is on. True when the
// operator confirmed (the grid then has the new settings); otherwise the grid is unchanged.
bool ShowColumnSettings(DataGrid &grid, QWidget *parent = nullptr);

// 查找: moves the dataset's current row to the next or previous row whose field matches, by
// pinyin initials or by contents. Nothing happens when the dataset has no rows.
void ShowFindDialog(DataSet &set, QWidget *parent = nullptr);

// The staff chooser's find: preset to the field 拼音简码 and the contains mode.
void ShowStafferFind(DataSet &set, QWidget *parent = nullptr);

// 批量修改: replaces a field's value, or adds to, subtracts from, multiplies or divides it, in
// every row the dataset shows, in its cache (the caller's save writes it), all rows or none.
// Nothing happens when the dataset has no rows. A refused row is named in the message by the
// values of `rowNameFields` (the staff number and name), else by its place in the list.
void ShowBatchModification(DataSet &set, QWidget *parent = nullptr, const QStringList &rowNameFields = {});
