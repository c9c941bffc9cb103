/*
 * Implements the list windows' dataset helpers: a pending-updates check that tolerates a null
 * dataset, a whole-term rewrite of comma-separated sort texts, and a linear search of fields by
 * display name.
 */
#include "dataset_helpers.h"

#include "data_set.h"

#include <QStringList>

bool HasPendingUpdates(const DataSet *dataSet)
{
    return dataSet && dataSet->hasPendingUpdates();
}

QString ReplaceSortTerm(const QString &text, const QString &oldTerm, const QString &newTerm)
{
    const QString wanted = oldTerm.simplified();
    QStringList terms = text.split(QLatin1Char(','));
    // Each term is compared in simplified form, so " ksrq  desc " matches "KSRQ DESC"; an empty
    // oldTerm matches no term.
    for (QString &term : terms)
        if (!wanted.isEmpty() && term.simplified().compare(wanted, Qt::CaseInsensitive) == 0)
            term = newTerm;
    if (newTerm.isEmpty())
        terms.removeIf([](const QString &t) { return t.trimmed().isEmpty(); });
    return terms.join(QLatin1Char(','));
}

DataField *FieldByDisplayName(DataSet &dataSet, const QString &caption)
{
    for (int i = 0; i < dataSet.fieldCount(); ++i)
        if (dataSet.field(i).displayName() == caption)
            return &dataSet.field(i);
    return nullptr;
}
