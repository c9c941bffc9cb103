/*
 * Loads the shared list dialogs with a caller's grid or dataset and runs them modally. For the
 * column settings, it copies the confirmed choices back onto the grid. The find and batch dialogs
 * act on the dataset themselves while they are shown.
 */
#include "list_dialogs.h"

#include "batch_modif_form.h"
#include "data_grid.h"
#include "data_set.h"
#include "listshowsz_form.h"
#include "lookup_form.h"

#include <QCheckBox>
#include <QComboBox>

bool ShowColumnSettings(DataGrid &grid, QWidget *parent)
{
    TLISTShowSZForm form(parent);
    form.LoadGridColumns(grid);
    form.exec();
    // Any close other than 确认 leaves Confirmed at 0, and the grid is left untouched.
    if (form.Confirmed != 1)
        return false;
    grid.setFilterRowVisible(form.xsCheckBox->isChecked());
    DataSet &list = *form.ListADOQuery;
    const int id = list.fieldIndex(QStringLiteral("id"));
    const int state = list.fieldIndex(QStringLiteral("State"));
    for (int row = 0; row < list.count(); ++row) {
        // id is the grid column index stored by LoadGridColumns; an id outside the grid's columns
        // is skipped.
        const int column = list.valueAt(row, id).toInt();
        if (column >= 0 && column < grid.columnCount())
            grid.setColumnVisible(column, list.valueAt(row, state).toInt() == 1);
    }
    return true;
}

namespace {

void showFind(DataSet &set, QWidget *parent, bool stafferPreset)
{
    // A closed or empty dataset gets no dialog at all.
    if (!set.isOpen() || set.isEmpty())
        return;
    TLookupForm form(parent);
    form.LoadFields(set);
    if (stafferPreset) {
        form.xmComboBox->setCurrentIndex(form.xmComboBox->findText(QStringLiteral("拼音简码")));
        // Index 1 of 查找模式 is 按包含内容查找.
        form.MSComboBox->setCurrentIndex(1);
    }
    form.exec();
}

} // namespace

void ShowFindDialog(DataSet &set, QWidget *parent)
{
    showFind(set, parent, false);
}

void ShowStafferFind(DataSet &set, QWidget *parent)
{
    showFind(set, parent, true);
}

void ShowBatchModification(DataSet &set, QWidget *parent, const QStringList &rowNameFields)
{
    if (!set.isOpen() || set.isEmpty())
        return;
    TBatchModifForm form(parent);
    form.LoadFields(set);
    form.TargetDataSet = &set;
    form.RowNameFields = rowNameFields;
    form.exec();
}
