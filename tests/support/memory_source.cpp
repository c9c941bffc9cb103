/*
 * Keeps a cursor over in-memory rows that skips the rows the filter rejects; the constructor,
 * first, next and setFilter all place it through nextVisible, but only first and next count a
 * scroll and run the hook.
 */
#include "memory_source.h"

MemorySource::MemorySource(const QStringList &fields, const QList<QVariantList> &rows)
    : m_fields(fields)
    , m_rows(rows)
{
    // The cursor starts on the first visible row, so value works before first is called; -1 means
    // no row passes.
    m_pos = nextVisible(0);
}

void MemorySource::first()
{
    m_pos = nextVisible(0);
    landed();
}

void MemorySource::next()
{
    // At eof (-1) next stays at eof rather than restarting from row 0.
    if (m_pos >= 0)
        m_pos = nextVisible(m_pos + 1);
    landed();
}

QVariant MemorySource::value(const QString &field) const
{
    if (m_pos < 0)
        return {};
    for (int i = 0; i < m_fields.size(); ++i) {
        if (m_fields.at(i).compare(field, Qt::CaseInsensitive) == 0)
            return m_rows.at(m_pos).value(i);
    }
    return {};
}

void MemorySource::setFilter(std::function<bool(const QVariantList &)> filter)
{
    m_filter = std::move(filter);
    // Changing the filter rewinds to the first passing row without running the hook.
    m_pos = nextVisible(0);
}

int MemorySource::nextVisible(int from) const
{
    for (int i = from; i < m_rows.size(); ++i) {
        if (!m_filter || m_filter(m_rows.at(i)))
            return i;
    }
    return -1;
}

void MemorySource::landed()
{
    // Reaching eof counts no scroll and runs no hook.
    if (m_pos < 0)
        return;
    ++scrolls;
    if (afterScroll)
        afterScroll();
}
