#pragma once

#include <QMetaType>
#include <QString>
#include <QVariant>

// How the data layer treats one cached value. In a cache a null is always an invalid QVariant;
// values read from the database may also arrive as typed nulls, which count as null too.

bool cellIsNull(const QVariant &v);
// Integers, floating point and booleans: compared by value whatever their exact type.
bool cellIsNumeric(const QVariant &v);
// Equality as the pending-changes test and the lookups need it: null equals only null, numbers
// compare by value (1 equals 1.0), everything else by type and value.
bool sameCellValue(const QVariant &a, const QVariant &b);
// Converts a value to a field's type for storing it in the cache. A null, or an empty text for a
// field that is not text, gives null. Throws DbError (naming the field) when the value cannot be
// converted, e.g. "abc" for a number or "2020-13-01" for a date.
QVariant convertCell(const QVariant &v, QMetaType::Type type, const QString &fieldName);
// A number rounded to `scale` decimals as PostgreSQL rounds it into a NUMERIC column: half away
// from zero, on the decimal digits of the shortest text of the value (12.345 gives 12.35,
// although the double is a little below 12.345). Other values, and integers, come back as given.
QVariant roundedToScale(const QVariant &v, int scale);
// Brings a value as the driver delivered it into the field's type where the engine stores it
// differently (SQLite: dates as 'YYYY-MM-DD' text, booleans as 0/1). Never throws: a value that
// does not convert is kept as it came.
QVariant loadedCell(const QVariant &v, QMetaType::Type type);
// The value as text: dates 'YYYY-MM-DD', date-times 'YYYY-MM-DD HH:MM:SS', null as empty text.
QString cellText(const QVariant &v);
// A text that is equal for equal values (numbers of any type, dates, texts); used as hash key.
QString cellKeyText(const QVariant &v);
// Characters as the databases count them (varchar(n), SQLite's length()): a pair of UTF-16
// surrogates is one character.
qsizetype characterCount(const QString &s);
