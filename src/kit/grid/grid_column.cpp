/*
 * Holds the settings of one grid column and passes each change back to the owning grid through
 * changed(). Its flag tells the grid whether the layout must be redone (field name, width,
 * visibility) or only the drawing (caption, alignments, title colour, sort marker, editor,
 * footer). The field and its model column are looked up by name in the grid's current dataset on
 * every call, so they follow a later setDataSet and are null or -1 without a dataset. Read-only
 * state, tag and title-button state are stored without telling the grid.
 */
#include "grid_column.h"

#include "data_field.h"
#include "data_grid.h"
#include "data_set.h"

GridColumn::GridColumn(DataGrid *grid, const QString &fieldName)
    : m_grid(grid)
    , m_fieldName(fieldName)
{
}

// Found by comparing addresses across the grid's columns, so the cost grows with the column count;
// -1 when the grid no longer holds this column.
int GridColumn::index() const
{
    for (int i = 0; i < m_grid->columnCount(); ++i)
        if (&m_grid->column(i) == this)
            return i;
    return -1;
}

GridColumn &GridColumn::changed(bool layout)
{
    m_grid->columnChanged(*this, layout);
    return *this;
}

GridColumn &GridColumn::setFieldName(const QString &fieldName)
{
    m_fieldName = fieldName;
    return changed(true);
}

DataField *GridColumn::field() const
{
    DataSet *set = m_grid->dataSet();
    return set ? set->findField(m_fieldName) : nullptr;
}

int GridColumn::modelColumn() const
{
    DataSet *set = m_grid->dataSet();
    return set ? set->fieldIndex(m_fieldName) : -1;
}

// m_captionSet, not emptiness, decides: a caption set to an empty string stays empty instead of
// falling back to the field's display name, and without a field the field name itself is shown.
QString GridColumn::caption() const
{
    if (m_captionSet)
        return m_caption;
    const DataField *f = field();
    return f ? f->displayName() : m_fieldName;
}

GridColumn &GridColumn::setCaption(const QString &caption)
{
    m_caption = caption;
    m_captionSet = true;
    return changed(false);
}

QString GridColumn::messageCaption() const
{
    if (!m_captionSet) {
        const DataField *f = field();
        return f ? f->caption() : m_fieldName;
    }
    // A two-level title names the field by its lower part, or by the whole caption when it has no
    // '|'; sort-marker triangles are stripped, so a caption "Pay|Amount ▽" gives "Amount".
    QString c = lowerCaption().isEmpty() ? upperCaption() : lowerCaption();
    c.remove(QChar(u'△')).remove(QChar(u'▽'));
    return c.trimmed();
}

QString GridColumn::upperCaption() const
{
    return caption().section(QLatin1Char('|'), 0, 0);
}

QString GridColumn::lowerCaption() const
{
    // Everything after the first '|': "A|B|C" gives upper "A" and lower "B|C".
    return caption().section(QLatin1Char('|'), 1);
}

GridColumn &GridColumn::setWidth(int pixels)
{
    m_width = qMax(0, pixels);
    return changed(true);
}

GridColumn &GridColumn::setAlignment(Qt::Alignment alignment)
{
    m_alignment = alignment;
    return changed(false);
}

GridColumn &GridColumn::setTitleAlignment(Qt::Alignment alignment)
{
    m_titleAlignment = alignment;
    return changed(false);
}

GridColumn &GridColumn::setVisible(bool visible)
{
    m_visible = visible;
    return changed(true);
}

GridColumn &GridColumn::setReadOnly(bool readOnly)
{
    m_readOnly = readOnly;
    return *this;
}

GridColumn &GridColumn::setTag(int tag)
{
    m_tag = tag;
    return *this;
}

GridColumn &GridColumn::setTitleColor(const QColor &color)
{
    m_titleColor = color;
    return changed(false);
}

GridColumn &GridColumn::setSortMarker(GridSortMarker marker)
{
    m_sortMarker = marker;
    return changed(false);
}

GridColumn &GridColumn::setTitleButton(bool on)
{
    m_titleButton = on;
    return *this;
}

void GridColumn::setEditorKind(GridEditor editor, const QStringList &items)
{
    // Items and lookup list fields share one list, so switching to an editor without items clears
    // any earlier pick, suggest or lookup list.
    m_editor = editor;
    m_items = items;
    changed(false);
}

GridColumn &GridColumn::setTextEditor()
{
    setEditorKind(GridEditor::Text, {});
    return *this;
}

GridColumn &GridColumn::setPickList(const QStringList &items)
{
    setEditorKind(GridEditor::PickList, items);
    return *this;
}

GridColumn &GridColumn::setSuggestList(const QStringList &items)
{
    setEditorKind(GridEditor::SuggestList, items);
    return *this;
}

GridColumn &GridColumn::setCheckBox()
{
    m_alignment = Qt::AlignCenter;
    setEditorKind(GridEditor::CheckBox, {});
    return *this;
}

GridColumn &GridColumn::setDateEditor()
{
    setEditorKind(GridEditor::Date, {});
    return *this;
}

GridColumn &GridColumn::setLookupList(const QStringList &listFields)
{
    setEditorKind(GridEditor::Lookup, listFields);
    return *this;
}

GridColumn &GridColumn::setButtonEdit()
{
    setEditorKind(GridEditor::Button, {});
    return *this;
}

GridColumn &GridColumn::setFooter(GridFooterKind kind, const QString &text, Qt::Alignment alignment)
{
    m_footerKind = kind;
    m_footerText = text;
    m_footerAlignment = alignment;
    return changed(false);
}

QString GridColumn::sortFieldName() const
{
    const DataField *f = field();
    if (!f || f->isBlob() || f->isCalculated())
        return {};
    return f->name();
}
