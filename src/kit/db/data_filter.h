#pragma once

#include "data_row.h"

#include <QString>

#include <functional>
#include <memory>

class FilterExpression;

// The filter of a DataSet as a value: none, an expression text (see FilterExpression), or a C++
// predicate. A window can take the current filter, switch to another and put the saved one back.
class DataFilter {
public:
    using Predicate = std::function<bool(const DataRow &row)>;

    DataFilter();   // no filter: every row shows
    // Parses the text at once (throws DbError on a syntax error); an empty or blank text is no filter.
    explicit DataFilter(const QString &expression);
    explicit DataFilter(Predicate predicate);

    bool isEmpty() const { return !m_expression && !m_predicate; }
    bool isExpression() const { return bool(m_expression); }
    // The expression text; empty for a predicate or no filter.
    QString text() const { return m_text; }

    const FilterExpression *expression() const { return m_expression.get(); }
    const Predicate &predicate() const { return m_predicate; }

private:
    QString m_text;
    std::shared_ptr<const FilterExpression> m_expression;
    Predicate m_predicate;
};
