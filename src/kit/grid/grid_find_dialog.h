#pragma once

#include <QDialog>

class DataGrid;
class QComboBox;
class QLineEdit;
class QRadioButton;

// The grid's own find dialog: finds the first row, down or up from the current one (that row
// included) and round over the end once, whose cell, in one column or in any visible column,
// contains the text as the grid shows it, ignoring case, and makes that cell current. The dialog
// stays open, so 查找 again goes on past the row found.
class GridFindDialog : public QDialog {
    Q_OBJECT

public:
    explicit GridFindDialog(DataGrid *grid);

    // Finds once with the dialog's settings; false (and a message) when no row matches.
    bool findNext();

    QLineEdit *textEdit() const { return m_text; }
    QComboBox *columnBox() const { return m_column; }
    QRadioButton *upButton() const { return m_up; }

private:
    // The first of the columns whose cell of the row contains the text; -1 when none does.
    int matchingColumn(int row, const QList<int> &columns, const QString &text) const;

    DataGrid *m_grid;
    QLineEdit *m_text;
    QComboBox *m_column;
    QRadioButton *m_up;
    int m_lastFound = -1;   // bookmark of the row the last search found
};
