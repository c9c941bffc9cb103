/*
 * Keeps one running total: the constructor picks the function by name, add folds in each non-null
 * row value, value reads the result and reset clears it for the next group. valueWith answers with
 * one more row by working on a copy. MIN and MAX keep the extreme value itself, ordered by less.
 */
#include "report_totals.h"

#include "report_expr_parser.h"
#include "report_expression.h"

#include <QDate>

namespace {

// Numbers compare as numbers, dates and ISO date texts as days, anything else as text.
bool less(const QVariant &a, const QVariant &b)
{
    double x = 0, y = 0;
    if (ReportExprEval::toNumber(a, &x) && ReportExprEval::toNumber(b, &y))
        return x < y;
    const QDate da = ReportExprEval::toDate(a);
    const QDate db = ReportExprEval::toDate(b);
    if (da.isValid() && db.isValid())
        return da < db;
    return ReportExpression::formatValue(a, QString()) < ReportExpression::formatValue(b, QString());
}

} // namespace

// Any other name, lowercase ones included, gives SUM.
ReportTotal::ReportTotal(const QString &function)
    : m_function(function == QLatin1String("COUNT") ? Function::Count
                 : function == QLatin1String("AVG") ? Function::Avg
                 : function == QLatin1String("MIN") ? Function::Min
                 : function == QLatin1String("MAX") ? Function::Max
                                                    : Function::Sum)
{
}

void ReportTotal::add(const QVariant &value)
{
    if (ReportExprEval::isNull(value))
        return;
    double d = 0;
    switch (m_function) {
    case Function::Count:
        ++m_count;
        break;
    case Function::Sum:
    case Function::Avg:
        // A value that is no number adds nothing and does not count toward the AVG divisor.
        if (ReportExprEval::toNumber(value, &d)) {
            m_sum += d;
            ++m_count;
        }
        break;
    case Function::Min:
        // An invalid m_extreme means nothing has been taken yet; on a tie the earlier value stays.
        if (!m_extreme.isValid() || less(value, m_extreme))
            m_extreme = value;
        break;
    case Function::Max:
        if (!m_extreme.isValid() || less(m_extreme, value))
            m_extreme = value;
        break;
    }
}

void ReportTotal::reset()
{
    m_sum = 0;
    m_count = 0;
    m_extreme = QVariant();
}

QVariant ReportTotal::value() const
{
    switch (m_function) {
    case Function::Count:
        return m_count;
    case Function::Sum:
        return m_sum;
    case Function::Avg:
        // e.g. 2, 4 and a text give 6 / 2 = 3; with no numbers the result is NULL rather than a
        // division by zero.
        return m_count > 0 ? QVariant(m_sum / double(m_count)) : QVariant();
    case Function::Min:
    case Function::Max:
        return m_extreme;
    }
    return {};
}

QVariant ReportTotal::valueWith(const QVariant &pending) const
{
    ReportTotal t = *this;
    t.add(pending);
    return t.value();
}
