/*
 * Draws and edits the cells of a DataGrid, asking the grid for each model column's GridColumn, its
 * formatted text, the row colour and whether a cell may be edited. Check-box columns are painted
 * and toggled here with no editor widget. Other columns get a line edit, combo box, GridDateEdit
 * or lookup drop-down from createEditor; setEditorData fills it and setModelData writes it back
 * through the grid's writeCell. A value the grid refuses keeps its editor open: setModelData
 * records the refusal with the grid, and eventFilter stops focus loss from committing or closing
 * that editor until the text changes, or until Enter or Tab makes a new try.
 */
#include "grid_delegate.h"

#include "data_grid.h"
#include "data_set.h"
#include "data_set_model.h"
#include "grid_date_edit.h"
#include "refused_value.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCompleter>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTableView>

namespace {

// Uses the cell widget's own style when the option names a widget, and the application style
// otherwise, so painting and metrics match the view.
QStyle *styleOf(const QStyleOptionViewItem &option)
{
    return option.widget ? option.widget->style() : QApplication::style();
}

// Builds a 16×16 transparent pixmap with three 2×2 dots at x 3, 7 and 11 on row 10, in the
// palette's button-text colour, for the trailing button of Button-column editors.
QIcon ellipsisIcon()
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setBrush(QApplication::palette().color(QPalette::ButtonText));
    painter.setPen(Qt::NoPen);
    for (int x : {3, 7, 11})
        painter.drawRect(x, 10, 2, 2);
    return QIcon(pixmap);
}

}   // namespace

GridDelegate::GridDelegate(DataGrid *grid, QObject *parent)
    : QStyledItemDelegate(parent)
    , m_grid(grid)
{
}

// The text comes from the grid's displayText over the edit-role value rather than the model's
// display role. Check-box columns get no text because paint draws the box in its place.
void GridDelegate::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    if (const GridColumn *column = m_grid->columnOfModelIndex(index.column())) {
        option->text = column->editor() == GridEditor::CheckBox
                           ? QString()
                           : m_grid->displayText(*column, index.data(Qt::EditRole));
        option->displayAlignment = column->alignment();
    }
    // An invalid colour means the row has none, and the style's own background stays.
    const QColor background = m_grid->rowColor(index.row());
    if (background.isValid())
        option->backgroundBrush = background;
}

// Takes the indicator size from the style's metrics and centres it in the cell. paint draws the
// box in this rect and editorEvent hit-tests clicks against the same rect, so the two always
// agree.
QRect GridDelegate::checkRect(const QStyleOptionViewItem &option) const
{
    QStyle *style = styleOf(option);
    const QSize size(style->pixelMetric(QStyle::PM_IndicatorWidth, &option, option.widget),
                     style->pixelMetric(QStyle::PM_IndicatorHeight, &option, option.widget));
    return QStyle::alignedRect(option.direction, Qt::AlignCenter, size, option.rect);
}

// Columns with no GridColumn, and every editor kind except CheckBox, use the base painting. A
// check-box cell first draws the item panel, for selection and row colour, and then the indicator.
void GridDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const GridColumn *column = m_grid->columnOfModelIndex(index.column());
    if (!column || column->editor() != GridEditor::CheckBox) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    QStyleOptionViewItem cell = option;
    initStyleOption(&cell, index);
    QStyle *style = styleOf(option);
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &cell, painter, option.widget);
    QStyleOptionButton box;
    box.rect = checkRect(option);
    // The box shows ticked for any non-zero integer value, not only for 1.
    box.state = QStyle::State_Enabled
                | (index.data(Qt::EditRole).toInt() != 0 ? QStyle::State_On : QStyle::State_Off);
    style->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, painter, option.widget);
}

// A check-box cell toggles on a left release inside the box, or on Space or Select, and only when
// the grid lets the cell be edited. Other events return false so the view handles them.
bool GridDelegate::editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                               const QModelIndex &index)
{
    const GridColumn *column = m_grid->columnOfModelIndex(index.column());
    if (!column || column->editor() != GridEditor::CheckBox)
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    if (!m_grid->isCellEditable(index.column()))
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonRelease: {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() != Qt::LeftButton || !checkRect(option).contains(mouse->position().toPoint()))
            return false;
        break;
    }
    case QEvent::MouseButtonDblClick:
        // A double click inside the box is taken without toggling, so the view does not go on to
        // act on it as a double click.
        return checkRect(option).contains(static_cast<QMouseEvent *>(event)->position().toPoint());
    case QEvent::KeyPress: {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key != Qt::Key_Space && key != Qt::Key_Select)
            return false;
        break;
    }
    default:
        return false;
    }
    // Ticked is 1, not ticked 0.
    return model->setData(index, index.data(Qt::EditRole).toInt() != 0 ? 0 : 1);
}

// Returns nullptr, so the view opens no editor, for a model column without a GridColumn, for a
// cell the grid will not let be edited, and for check-box columns.
QWidget *GridDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &index) const
{
    const GridColumn *column = m_grid->columnOfModelIndex(index.column());
    if (!column || !m_grid->isCellEditable(index.column()))
        return nullptr;
    const DataField *field = column->field();
    // The text limit is the field's size when positive, else 32767.
    const int maxLength = field && field->size() > 0 ? field->size() : 32767;
    switch (column->editor()) {
    case GridEditor::CheckBox:
        return nullptr;
    case GridEditor::PickList:
    // PickList gives a read-only combo of the column's items. SuggestList makes it editable with
    // case-insensitive completion, and NoInsert keeps typed text out of the item list.
    case GridEditor::SuggestList: {
        auto *combo = new QComboBox(parent);
        combo->addItems(column->items());
        if (column->editor() == GridEditor::SuggestList) {
            combo->setEditable(true);
            combo->setInsertPolicy(QComboBox::NoInsert);
            combo->lineEdit()->setMaxLength(maxLength);
            combo->completer()->setCaseSensitivity(Qt::CaseInsensitive);
        }
        return combo;
    }
    case GridEditor::Date:
        return new GridDateEdit(parent);
    case GridEditor::Lookup:
        return createLookupEditor(parent, index);
    case GridEditor::Button: {
        auto *edit = new QLineEdit(parent);
        edit->setMaxLength(maxLength);
        QAction *button = edit->addAction(ellipsisIcon(), QLineEdit::TrailingPosition);
        // The grid column's own index is captured, because editButtonClick reports the grid
        // column, not the model column.
        const int c = column->index();
        // The handler changes the row itself; the editor's text must not be written over that.
        connect(button, &QAction::triggered, this, [this, edit, c] {
            // The const_cast is needed because createEditor is const, so the lambda captures a
            // const this, while closeEditor is a non-const signal.
            Q_EMIT const_cast<GridDelegate *>(this)->closeEditor(edit, QAbstractItemDelegate::NoHint);
            Q_EMIT m_grid->editButtonClick(c);
        });
        return edit;
    }
    case GridEditor::Text:
        break;
    }
    // Text columns get a plain line edit limited to the field's size.
    auto *edit = new QLineEdit(parent);
    edit->setMaxLength(maxLength);
    return edit;
}

// A drop-down of the lookup rows showing the column's list fields (e.g. a department's code and
// name); choosing a row sets the edited row's key, so rows with equal names are told apart.
QWidget *GridDelegate::createLookupEditor(QWidget *parent, const QModelIndex &index) const
{
    const GridColumn *column = m_grid->columnOfModelIndex(index.column());
    const DataField *field = column->field();
    // With no lookup dataset, or one that is not open, no editor is made and the cell cannot be
    // edited.
    DataSet *source = field && field->isLookup() ? field->lookupDataSet() : nullptr;
    if (!source || !source->isOpen())
        return nullptr;
    auto *combo = new QComboBox(parent);
    // The list is created without a parent; setView hands it to the combo, which then owns it.
    auto *list = new QTableView;
    combo->setView(list);
    combo->setModel(new DataSetModel(source, combo));
    list->verticalHeader()->hide();
    list->horizontalHeader()->hide();
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setShowGrid(false);
    // With no list fields set, only the lookup result field is shown.
    const QStringList shown = column->listFields().isEmpty() ? QStringList{field->lookupResultField()}
                                                              : column->listFields();
    // All columns are hidden first and then only the listed fields are shown. moveSection puts the
    // i-th listed field at visual position i, so for the list fields {"Code","Name"} Code shows
    // first. Names the source does not know are skipped.
    for (int i = 0; i < source->fieldCount(); ++i)
        list->setColumnHidden(i, true);
    int width = 0;
    for (int i = 0; i < shown.size(); ++i) {
        const int f = source->fieldIndex(shown.at(i));
        if (f < 0)
            continue;
        list->setColumnHidden(f, false);
        list->horizontalHeader()->moveSection(list->horizontalHeader()->visualIndex(f), i);
        list->resizeColumnToContents(f);
        width += list->columnWidth(f);
    }
    // The popup is at least as wide as the shown columns together, plus a vertical scroll bar and
    // 4 pixels.
    list->setMinimumWidth(width + list->verticalScrollBar()->sizeHint().width() + 4);
    // The combo's closed text shows the result field of the chosen lookup row.
    combo->setModelColumn(source->fieldIndex(field->lookupResultField()));
    return combo;
}

void GridDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    const GridColumn *column = m_grid->columnOfModelIndex(index.column());
    if (!column)
        return;
    const QVariant value = index.data(Qt::EditRole);
    if (auto *date = qobject_cast<GridDateEdit *>(editor)) {
        date->setDate(value.toDate());
    } else if (auto *combo = qobject_cast<QComboBox *>(editor)) {
        // A lookup combo selects the first lookup row whose key column equals the edited row's key
        // field. It is left at -1, with no selection, when the key is invalid or no row matches.
        if (column->editor() == GridEditor::Lookup) {
            const DataField *field = column->field();
            const DataSet *source = field->lookupDataSet();
            const int keyColumn = source->fieldIndex(field->lookupKeyField());
            const QVariant key = m_grid->dataSet()->valueAt(index.row(), m_grid->dataSet()->fieldIndex(field->keyField()));
            int found = -1;
            for (int r = 0; found < 0 && r < source->count() && key.isValid(); ++r)
                if (source->valueAt(r, keyColumn) == key)
                    found = r;
            combo->setCurrentIndex(found);
        } else if (combo->isEditable()) {
            // An editable combo shows the raw text. A pick list selects the item with exactly that
            // text, or -1 when no item has it.
            combo->setEditText(value.toString());
        } else {
            combo->setCurrentIndex(combo->findText(value.toString()));
        }
    } else if (auto *edit = qobject_cast<QLineEdit *>(editor)) {
        // The line edit is filled with the same displayText that setModelData compares against, so
        // text left untouched writes nothing. Selecting it all makes typing replace it.
        edit->setText(m_grid->displayText(*column, value));
        edit->selectAll();
    }
}

namespace {

// The text an editor holds, as the operator typed or chose it.
QString typedText(const QWidget *editor)
{
    if (const auto *combo = qobject_cast<const QComboBox *>(editor))
        return combo->currentText();
    if (const auto *edit = qobject_cast<const QLineEdit *>(editor))
        return edit->text();
    return {};
}

}   // namespace

void GridDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    const GridColumn *column = m_grid->columnOfModelIndex(index.column());
    if (!column)
        return;
    const QString typed = typedText(editor);
    // A refused value already told stays as it is until the operator changes it.
    if (m_grid->isRefusedEdit(editor, typed))
        return;
    // The previous refusal is cleared before this write, so afterwards refusedEditor names this
    // editor only if this write is refused.
    m_grid->clearRefusal();
    auto write = [&](const QModelIndex &at, const QVariant &value) {
        // writeCell returns an empty string when the value was taken, and otherwise the reason it
        // was refused.
        const QString refusal = m_grid->writeCell(model, at, value);
        if (refusal.isEmpty())
            return;
        // What was typed stays in the editor (the row's repaint may have put the old value
        // back), to be corrected rather than typed again.
        if (auto *combo = qobject_cast<QComboBox *>(editor); combo && combo->isEditable())
            combo->setEditText(typed);
        else if (auto *edit = qobject_cast<QLineEdit *>(editor); edit && !qobject_cast<GridDateEdit *>(editor))
            edit->setText(typed);
        // The grid is told about the refusal; eventFilter and the edit finisher use this to keep
        // the editor open.
        m_grid->refuseEdit(editor, typed, refusal);
    };
    const QVariant current = index.data(Qt::EditRole);
    // Leaving a cell unchanged does not put the row into editing.
    auto setText = [&](const QString &text) {
        // Text equal to the cell's displayed form is left alone. The comparison is on the display
        // form, so unchanged text writes nothing even when the stored value's own string would
        // differ.
        if (text != m_grid->displayText(*column, current))
            write(index, text);
    };
    if (auto *date = qobject_cast<GridDateEdit *>(editor)) {
        if (!date->hasValidInput())
            return;   // not a date: the cell keeps its value
        const QDate d = date->date();
        // The first test catches a changed date. The second writes null when the box is empty but
        // the cell holds a valid value that converts to no date.
        if (d != current.toDate() || d.isValid() != current.isValid())
            write(index, d.isValid() ? QVariant(d) : QVariant());
    } else if (auto *combo = qobject_cast<QComboBox *>(editor)) {
        if (column->editor() == GridEditor::Lookup) {
            const DataField *field = column->field();
            const DataSet *source = field->lookupDataSet();
            // With no lookup row chosen, nothing is written.
            if (combo->currentIndex() < 0)
                return;
            // The chosen row's key goes into the edited row's key field, not into the column the
            // cell shows. It is compared first, so choosing the same row again writes nothing.
            const QVariant key = source->valueAt(combo->currentIndex(), source->fieldIndex(field->lookupKeyField()));
            const QModelIndex keyIndex = model->index(index.row(), m_grid->dataSet()->fieldIndex(field->keyField()));
            if (keyIndex.data(Qt::EditRole) != key)
                write(keyIndex, key);
        } else {
            setText(combo->currentText());
        }
    } else if (auto *edit = qobject_cast<QLineEdit *>(editor)) {
        setText(edit->text());
    }
}

bool GridDelegate::eventFilter(QObject *object, QEvent *event)
{
    // An editor holding a refused value that was told loses the focus to the message (or to
    // another window) without being committed again or closed.
    if (event->type() == QEvent::FocusOut || event->type() == QEvent::Hide) {
        auto *editor = qobject_cast<QWidget *>(object);
        if (editor && m_grid->isRefusedEdit(editor, typedText(editor)))
            return false;
    }
    if (event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        auto *editor = qobject_cast<QWidget *>(object);
        // Enter or Tab again on a refused value is a new try: it is told again.
        if (editor && editor == m_grid->refusedEditor()
            && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter || key->key() == Qt::Key_Tab
                || key->key() == Qt::Key_Backtab)) {
            m_grid->clearRefusal();
            RefusedValue::newTry();
        }
        // Only Enter or Return with no modifier besides the keypad modifier commits here;
        // Shift+Enter and the like go to the base filter.
        if (editor && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
            && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            // A date box holding text that is no date beeps and keeps the key, so the editor stays
            // open and nothing is written.
            if (auto *date = qobject_cast<GridDateEdit *>(editor); date && !date->hasValidInput()) {
                QApplication::beep();
                return true;
            }
            // commitData leads to setModelData. If that write is refused, refusedEditor names this
            // editor and it stays open.
            Q_EMIT commitData(editor);
            if (m_grid->refusedEditor() == editor)
                return true;   // refused: stays for correction
            // The editor is closed before moving, and the key is consumed so the base filter does
            // not also act on Enter.
            Q_EMIT closeEditor(editor, QAbstractItemDelegate::NoHint);
            m_grid->moveToNextCell();
            return true;
        }
    }
    // Every other event, and Tab after a new try, is left to the base filter.
    return QStyledItemDelegate::eventFilter(object, event);
}
