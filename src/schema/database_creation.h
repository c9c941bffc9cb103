#pragma once

#include "database.h"

#include <QDate>
#include <QString>

struct CreateOptions {
    bool demoData = true;      // the demo department tree and its 40 staff members
    int syntheticStaff = 0;    // more staff members with sub-records, for benchmarks; they need
                               // departments, so the demo tree is written for them in any case
    QDate referenceDate;       // the day the demo dates are reckoned from; invalid: today
};

// Fills an empty database: every table of the dictionary with its indexes, the delivered rows,
// and the demo data as the options ask; all in one transaction, so a failure leaves no table
// behind. Throws DbError.
void CreateDatabaseContent(Database &db, const CreateOptions &options);

// Creates the SQLite file and fills it. Throws DbError when the file exists (it is left alone)
// or the creation fails (the half-made file is removed).
void CreateEmbeddedDatabase(const QString &path, const CreateOptions &options);
