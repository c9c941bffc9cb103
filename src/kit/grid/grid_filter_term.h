#pragma once

#include <QMetaType>
#include <QString>

// One cell of a grid's filter row as a term of a DataSet filter on a field of the given type.
// Plain text keeps the rows whose value contains it (ignoring case); a leading =, <>, <, >, <=
// or >= compares with the rest of the text instead: as a number for a number field, as a date
// (typed in the short date format or as YYYY-MM-DD) for a date field, as text otherwise. Texts
// are quoted, so a quote typed in a cell is only a character. Empty when the cell says nothing
// (blank, or an operator without a value).
//     FilterRowTerm("Name", QString, "张")     → Name contains '张'
//     FilterRowTerm("Age", Int, ">= 30")       → Age >= 30
QString FilterRowTerm(const QString &fieldName, QMetaType::Type type, const QString &cellText);
