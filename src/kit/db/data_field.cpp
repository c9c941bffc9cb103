/*
 * Holds the settings of one field of a DataSet. Setters return the field so calls can be chained,
 * and caption() works out the name that messages show.
 */
#include "data_field.h"

#include "data_set.h"
#include "type_hints.h"

DataField::DataField(const QString &name, FieldKind kind, QMetaType::Type type)
    : m_name(name), m_kind(kind), m_type(type)
{
}

DataField::~DataField() = default;

DataField &DataField::setLabel(const QString &label)
{
    m_label = label;
    return *this;
}

QString DataField::caption() const
{
    if (!m_label.isEmpty())
        return m_label;
    // Tries the caption the schema gives this column of the origin table first, using the field
    // name when no origin column is recorded. Then it tries the same column with an empty table,
    // so a caption known for the column name alone still applies.
    QString c = captionHint(m_originTable, m_originColumn.isEmpty() ? m_name : m_originColumn);
    if (c.isEmpty() && !m_originTable.isEmpty())
        c = captionHint(QString(), m_originColumn.isEmpty() ? m_name : m_originColumn);
    return c.isEmpty() ? m_name : c;
}

DataField &DataField::setSize(int characters)
{
    // A negative size is stored as 0, which means no limit.
    m_size = qMax(0, characters);
    return *this;
}

DataField &DataField::setReadOnly(bool readOnly)
{
    m_readOnly = readOnly;
    return *this;
}

DataField &DataField::setVisible(bool visible)
{
    m_visible = visible;
    return *this;
}
