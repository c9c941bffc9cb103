#pragma once

#include <QList>
#include <QString>

// What the Excel import takes from a sheet for each of its three tables: the fields in the
// order of the staging table, each field's default sheet column (its place in the calling
// window's list or export) and how its cell is read, and the texts of the check's messages.

enum class ImportValueKind {
    Text,     // the displayed text; an empty cell gives null
    Date,     // a day; an empty cell gives null
    Number    // an empty cell gives null; a text that is no number fails the check
};

struct ImportField {
    QString name;                        // the staging column (and the target's of that name)
    int column = 0;                      // default sheet column, counted from 1
    ImportValueKind kind = ImportValueKind::Text;
    QString dateCaption;                 // a date's name in the check's message
    bool staged = true;                  // false: read from the sheet only to settle a reference
};

struct ImportTable {
    QString table;                       // H_Depart, H_Staffer, H_HTGL
    QString staging;                     // its staging table
    QString key;                         // the field the merge matches on
    QString emptyKeyMessage;             // ending of the message for an empty key
    QList<ImportField> fields;           // in staging order; the key among them
    bool newId = false;                  // each staging row gets a new record identifier in "id"
};

// The three tables; nullptr for any other name (compared ignoring case).
const ImportTable *FindImportTable(const QString &tableName);

// The default column of a field of a table (names ignoring case); 0 when it has none.
int DefaultImportColumn(const QString &tableName, const QString &field);
