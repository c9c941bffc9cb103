#pragma once

#include <QString>
#include <QVariant>

// The running state of one total (SUM, COUNT, AVG, MIN or MAX) over the rows it has been given.
// NULLs are left out, as are values that are not numbers for SUM and AVG; MIN and MAX also
// take dates and texts. A SUM of no rows is 0, an AVG, MIN or MAX of none is NULL.
class ReportTotal {
public:
    explicit ReportTotal(const QString &function = QStringLiteral("SUM"));

    void add(const QVariant &value);
    void reset();
    QVariant value() const;
    // The value it would have with one more row, without taking it.
    QVariant valueWith(const QVariant &pending) const;

private:
    enum class Function { Sum, Count, Avg, Min, Max };
    Function m_function;
    double m_sum = 0;
    qlonglong m_count = 0;   // the rows taken (COUNT) or the numbers summed (AVG)
    QVariant m_extreme;      // MIN, MAX
};
