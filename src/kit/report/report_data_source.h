#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

// What a report reads rows from. The report walks a source with the source's own navigation,
// so whatever filter the source applies holds, and whatever the source does on each move (a
// window moving its sub-record lists with the current staff member) happens for each row.
// Field names are compared ignoring case.
class ReportDataSource {
public:
    virtual ~ReportDataSource();

    virtual QStringList fieldNames() const = 0;
    virtual void first() = 0;
    virtual void next() = 0;
    virtual bool eof() const = 0;
    // The field's value in the current row; an invalid QVariant for an unknown field or no row.
    virtual QVariant value(const QString &field) const = 0;
};
