#pragma once

#include <QString>
#include <QVariant>

class DataSet;

// One cached row as calculated fields and filter predicates see it. Cheap to copy; valid only
// while the dataset is not changed.
class DataRow {
public:
    DataRow(const DataSet &set, int bookmark, int recNo);

    const DataSet &dataSet() const { return *m_set; }
    int bookmark() const { return m_bookmark; }
    // 1-based position of the row in the view (as filtered and sorted); 0 when the position is
    // not known, as while the filter itself is being evaluated.
    int recNo() const { return m_recNo; }
    // The value of any field of the row (calculated and lookup fields included); throws DbError
    // for an unknown field.
    QVariant value(const QString &field) const;
    QVariant value(int fieldIndex) const;

private:
    const DataSet *m_set;
    int m_bookmark;
    int m_recNo;
};
