#include "grid_edit_finisher.h"

#include "data_grid.h"
#include "data_set.h"
#include "database.h"
#include "grid_date_edit.h"

#include <QAbstractItemDelegate>

GridEditFinisher::GridEditFinisher(DataGrid *grid, Defaults defaults)
    : QObject(grid)
    , m_grid(grid)
    , m_set(grid->dataSet())
    , m_defaults(std::move(defaults))
{
    connect(m_set, &DataSet::newRecord, this, [this] {
        if (m_defaults)
            m_defaults(*m_set);
    });
}

bool GridEditFinisher::commitEditor()
{
    if (!m_grid)
        return true;
    bool committed = true;
    // Editors are direct children of a view's viewport; a closed one is hidden until it is freed.
    for (QAbstractItemView *view : {static_cast<QAbstractItemView *>(m_grid.data()),
                                    static_cast<QAbstractItemView *>(m_grid->frozenView())}) {
        const auto children = view->viewport()->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
        for (QWidget *editor : children) {
            if (editor->isHidden())
                continue;
            // A typed text that is no date stays in its editor for the operator to correct.
            if (auto *date = qobject_cast<GridDateEdit *>(editor); date && !date->hasValidInput()) {
                m_invalidText = date->text();
                committed = false;
                continue;
            }
            QAbstractItemDelegate *delegate = view->itemDelegate();
            Q_EMIT delegate->commitData(editor);
            Q_EMIT delegate->closeEditor(editor, QAbstractItemDelegate::NoHint);
        }
    }
    return committed;
}

bool GridEditFinisher::isUntouchedNewRow() const
{
    return m_set && m_set->state() == DataSet::State::Insert && !m_set->isModified();
}

void GridEditFinisher::finish()
{
    if (!commitEditor())
        throw DbError(QStringLiteral("“%1”不是有效的日期，请更正后再保存！").arg(m_invalidText));
    if (!m_set || !m_set->isOpen())
        return;
    if (isUntouchedNewRow())
        m_set->cancel();
    else
        m_set->post();
}
