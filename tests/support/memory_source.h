#pragma once

#include "report_data_source.h"

#include <QList>
#include <QStringList>
#include <QVariant>

#include <functional>

// A small in-memory dataset for the report tests: rows of values, an optional filter that the
// navigation honours, and an after-scroll hook run on each row it lands on, as a window's
// handler would.
class MemorySource : public ReportDataSource {
public:
    MemorySource(const QStringList &fields, const QList<QVariantList> &rows);

    QStringList fieldNames() const override { return m_fields; }
    void first() override;
    void next() override;
    bool eof() const override { return m_pos < 0; }
    QVariant value(const QString &field) const override;

    void setFilter(std::function<bool(const QVariantList &row)> filter);
    // Puts the cursor on a row (by its index among all rows) without running the hook.
    void moveTo(int row) { m_pos = row; }
    int position() const { return m_pos; }
    std::function<void()> afterScroll;
    int scrolls = 0;

private:
    int nextVisible(int from) const;
    void landed();

    QStringList m_fields;
    QList<QVariantList> m_rows;
    std::function<bool(const QVariantList &)> m_filter;
    int m_pos = -1;
};
