#pragma once

#include <QString>

// Column kinds of the schema. Each maps to one declared type per engine (SchemaDdl).
enum class FieldType {
    Text,      // VARCHAR(size), size counted in characters
    Integer,   // 32-bit
    SmallInt,  // 16-bit; also the 0/1 flags
    AutoKey,   // 32-bit key the database fills on insert
    Float,     // double precision
    Decimal,   // NUMERIC(18,2)
    Date,      // a day; stored 'YYYY-MM-DD' on SQLite
    Blob       // raw bytes (JPEG pictures)
};

// One column of a table.
struct FieldDef {
    QString name;            // as spelled in the program's statements
    FieldType type = FieldType::Text;
    int size = 0;            // characters, for Text only
    QString caption;         // Chinese caption shown to the operator; may be empty
    int codeCategory = 0;    // S_DMDZB.DMFL that feeds the column; 0 for none
    bool primaryKey = false;
};
