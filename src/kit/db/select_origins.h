#pragma once

#include <QStringList>

// Which table each result column of a SELECT comes from, read from the statement text. The save
// needs it to write only the saved table's own columns of a joined result; QPSQL reports no table
// for the columns of a forward-only query, so the text is all there is on that engine.
//
// For each of `columnCount` result columns: the table's name (as written, without a schema), or
// an empty text for a computed column (an expression, a constant) and where the text does not
// tell: a column without qualifier or a `*` over several tables, a column of a subquery, the
// columns of a second `*`, a UNION, or a statement this reader does not follow.
QStringList SelectColumnOrigins(const QString &sql, int columnCount);
