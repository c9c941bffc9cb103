/*
 * Builds a filter that is empty, an expression parsed once and shared by every copy, or a
 * predicate.
 */
#include "data_filter.h"

#include "filter_expression.h"

DataFilter::DataFilter() = default;

DataFilter::DataFilter(const QString &expression)
{
    if (expression.trimmed().isEmpty())
        return;
    m_expression = std::make_shared<const FilterExpression>(expression);
    m_text = expression;
}

DataFilter::DataFilter(Predicate predicate)
    : m_predicate(std::move(predicate))
{
}
