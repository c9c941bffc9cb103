/*
 * Holds one process-wide provider for each of four column hints: type, size, scale and caption.
 * Each setter replaces its provider by move, and each getter calls it with the table and field.
 * With no provider installed, a getter answers its fallback; size and scale also fall back for an
 * empty table name.
 */
#include "type_hints.h"

namespace {
TypeHintProvider &provider()
{
    // A function-local static is built on first use, so a setter called before any getter still
    // finds it.
    static TypeHintProvider p;
    return p;
}
SizeHintProvider &sizeProvider()
{
    static SizeHintProvider p;
    return p;
}
ScaleHintProvider &scaleProvider()
{
    static ScaleHintProvider p;
    return p;
}
CaptionHintProvider &captionProvider()
{
    static CaptionHintProvider p;
    return p;
}
} // namespace

void setTypeHintProvider(TypeHintProvider p)
{
    provider() = std::move(p);
}

QMetaType::Type typeHint(const QString &table, const QString &field)
{
    const auto &p = provider();
    return p ? p(table, field) : QMetaType::UnknownType;
}

void setSizeHintProvider(SizeHintProvider p)
{
    sizeProvider() = std::move(p);
}

int sizeHint(const QString &table, const QString &field)
{
    const auto &p = sizeProvider();
    return (p && !table.isEmpty()) ? p(table, field) : 0;
}

void setScaleHintProvider(ScaleHintProvider p)
{
    scaleProvider() = std::move(p);
}

int scaleHint(const QString &table, const QString &field)
{
    const auto &p = scaleProvider();
    return (p && !table.isEmpty()) ? p(table, field) : -1;
}

void setCaptionHintProvider(CaptionHintProvider p)
{
    captionProvider() = std::move(p);
}

QString captionHint(const QString &table, const QString &field)
{
    const auto &p = captionProvider();
    return p ? p(table, field) : QString();
}
