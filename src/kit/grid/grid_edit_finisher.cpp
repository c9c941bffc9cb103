#include "grid_edit_finisher.h"

#include "data_grid.h"
#include "data_set.h"
#include "database.h"
#include "grid_date_edit.h"
#include "refused_value.h"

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
                m_problem = QStringLiteral("“%1”不是有效的日期，请更正后再保存！").arg(date->text());
                m_problemEditor = editor;
                committed = false;
                continue;
            }
            QAbstractItemDelegate *delegate = view->itemDelegate();
            Q_EMIT delegate->commitData(editor);
            // So does a value the dataset refused.
            if (m_grid->refusedEditor() == editor) {
                m_problem = m_grid->refusalMessage();
                m_problemEditor = editor;
                committed = false;
                continue;
            }
            Q_EMIT delegate->closeEditor(editor, QAbstractItemDelegate::NoHint);
        }
    }
    return committed;
}

bool GridEditFinisher::refusedValueWaits()
{
    if (m_grid)
        m_grid->setRefusalsHeld(true);
    const bool committed = commitEditor();
    if (m_grid)
        m_grid->setRefusalsHeld(false);
    if (committed)
        return false;
    // Its tab comes forward first, so the message is seen beside it.
    RefusedValue::show(m_problemEditor);
    RefusedValue::tell(m_problem);
    RefusedValue::show(m_problemEditor);
    return true;
}

bool GridEditFinisher::isUntouchedNewRow() const
{
    return m_set && m_set->state() == DataSet::State::Insert && !m_set->isModified();
}

void GridEditFinisher::finish()
{
    // The caller tells why the editing could not be finished, once.
    if (m_grid)
        m_grid->setRefusalsHeld(true);
    const bool committed = commitEditor();
    if (m_grid)
        m_grid->setRefusalsHeld(false);
    if (!committed)
        throw DbError(m_problem);
    if (!m_set || !m_set->isOpen())
        return;
    if (isUntouchedNewRow())
        m_set->cancel();
    else
        m_set->post();
}
