#include "data_field.h"

#include "data_set.h"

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

DataField &DataField::setSize(int characters)
{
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
