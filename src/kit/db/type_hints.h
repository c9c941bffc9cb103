#pragma once

#include <QMetaType>
#include <QString>

#include <functional>

// SQLite reports dates as text; the schema knows which columns are dates. It installs a provider
// here that the data layer asks when it reads a column, so that a date column yields QDate on
// both engines. `table` may be empty (computed or joined columns): the provider then answers by
// field name alone when that name has one type throughout the schema.
using TypeHintProvider = std::function<QMetaType::Type(const QString &table, const QString &field)>;

void setTypeHintProvider(TypeHintProvider provider);
// QMetaType::UnknownType when no provider is installed or it knows no type for the column.
QMetaType::Type typeHint(const QString &table, const QString &field);

// Likewise the character limit of a text column, which SQLite does not enforce itself, so the
// data layer refuses longer texts on edit. 0 when unknown (also for an empty table name).
using SizeHintProvider = std::function<int(const QString &table, const QString &field)>;

void setSizeHintProvider(SizeHintProvider provider);
int sizeHint(const QString &table, const QString &field);

// Likewise the decimals a fixed-point column keeps (NUMERIC(18,2): 2). PostgreSQL rounds a value
// to them when storing it, SQLite keeps what it is given: the save rounds first, so that both
// engines store the same. -1 when unknown or not a fixed-point column.
using ScaleHintProvider = std::function<int(const QString &table, const QString &field)>;

void setScaleHintProvider(ScaleHintProvider provider);
int scaleHint(const QString &table, const QString &field);

// Likewise the caption the clerks know a column by (PXFY: 培训费), for the messages of refused
// values where no window names the field. `table` may be empty: the provider then answers by
// field name alone when that name has one caption throughout. Empty when unknown.
using CaptionHintProvider = std::function<QString(const QString &table, const QString &field)>;

void setCaptionHintProvider(CaptionHintProvider provider);
QString captionHint(const QString &table, const QString &field);
