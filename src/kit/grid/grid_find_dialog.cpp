/*
 * Holds a modal find dialog over a DataGrid. findNext walks the rows from the current one in the
 * chosen direction, going once round the list, and looks for a case-insensitive substring of the
 * grid's cell text in one chosen column or in all visible ones. It remembers the bookmark of the
 * row it last found, so the next click goes past that row; changing the text or the column forgets
 * it.
 */
#include "grid_find_dialog.h"

#include "data_grid.h"
#include "data_set.h"
#include "prompter.h"
#include "ui_services.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

GridFindDialog::GridFindDialog(DataGrid *grid)
    : QDialog(grid)
    , m_grid(grid)
    , m_text(new QLineEdit(this))
    , m_column(new QComboBox(this))
    , m_up(new QRadioButton(QStringLiteral("向上"), this))
{
    setWindowTitle(QStringLiteral("查找"));
    // The item data -1 means all visible columns; every other item carries its grid column index.
    m_column->addItem(QStringLiteral("所有列"), -1);
    for (int c : grid->visibleColumns())
        m_column->addItem(grid->column(c).caption(), c);

    auto *down = new QRadioButton(QStringLiteral("向下"), this);
    down->setChecked(true);
    auto *direction = new QHBoxLayout;
    direction->addWidget(down);
    direction->addWidget(m_up);
    direction->addStretch();

    auto *buttons = new QDialogButtonBox(this);
    QPushButton *find = buttons->addButton(QStringLiteral("查找"), QDialogButtonBox::ActionRole);
    QPushButton *close = buttons->addButton(QStringLiteral("返回"), QDialogButtonBox::RejectRole);
    find->setDefault(true);
    connect(find, &QPushButton::clicked, this, &GridFindDialog::findNext);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    // Another text or column is a new search, which starts at the current row again.
    connect(m_text, &QLineEdit::textChanged, this, [this] { m_lastFound = -1; });
    connect(m_column, &QComboBox::currentIndexChanged, this, [this] { m_lastFound = -1; });

    auto *form = new QFormLayout(this);
    form->addRow(QStringLiteral("查找内容"), m_text);
    form->addRow(QStringLiteral("查找列"), m_column);
    form->addRow(QStringLiteral("查找方向"), direction);
    form->addRow(buttons);
}

int GridFindDialog::matchingColumn(int row, const QList<int> &columns, const QString &text) const
{
    for (int c : columns)
        if (m_grid->cellText(row, c).contains(text, Qt::CaseInsensitive))
            return c;
    return -1;
}

bool GridFindDialog::findNext()
{
    const QString text = m_text->text().trimmed();
    DataSet *set = m_grid->dataSet();
    if (text.isEmpty() || !set || !set->isOpen())
        return false;
    const int chosen = m_column->currentData().toInt();
    const QList<int> columns = chosen >= 0 ? QList<int>{chosen} : m_grid->visibleColumns();
    const int step = m_up->isChecked() ? -1 : 1;
    const int count = set->count();
    // The first search looks at the current row too; 查找 again goes on past the row it found.
    // Either way it runs once round the list, over the end back to the start.
    int start = set->recNo() - 1;
    if (start < 0)
        start = step > 0 ? 0 : count - 1;
    else if (set->bookmark() == m_lastFound)
        start += step;
    for (int i = 0; i < count; ++i) {
        // The double modulo keeps the row in range when searching upward. With count 5, start 1,
        // step -1 and i 3: (1 - 3) % 5 is -2, and (-2 + 5) % 5 is 3.
        const int row = ((start + i * step) % count + count) % count;
        const int column = matchingColumn(row, columns, text);
        if (column >= 0) {
            m_grid->setCurrentCell(row, column);
            // The bookmark is read after the cell moves, and the next click compares against it.
            m_lastFound = set->bookmark();
            return true;
        }
    }
    // The message appears only after a full round over every row finds no match.
    UiServices::prompter().info(QStringLiteral("没有找到“%1”！").arg(text));
    return false;
}
