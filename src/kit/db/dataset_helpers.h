#pragma once

#include <QString>

class DataField;
class DataSet;

// Helpers of the shared unit that the list windows use on their datasets.

// True when the dataset holds changes not yet saved, over the whole cache whatever its filter
// (a row being edited counts). Filter, sort and current row stay as they are. A closed or
// missing dataset has none.
bool HasPendingUpdates(const DataSet *dataSet);

// Replaces the sort term `oldTerm` ("KSRQ DESC") by `newTerm` in a sort text ("A ASC,KSRQ DESC").
// Terms match as whole terms, field names and directions ignoring case and extra blanks, so
// removing KSRQ DESC leaves FWKSRQ DESC alone. An empty `newTerm` removes the term; the text is
// then also cleared of empty terms (",A ASC," gives "A ASC").
QString ReplaceSortTerm(const QString &text, const QString &oldTerm, const QString &newTerm);

// The first field (in field order) whose display name (label, or name when it has none) equals
// the caption exactly; nullptr when there is none.
DataField *FieldByDisplayName(DataSet &dataSet, const QString &caption);
