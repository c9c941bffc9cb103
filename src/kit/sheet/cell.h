#pragma once

#include <QDateTime>
#include <QString>
#include <QVariant>

// One cell of a sheet: its value and its number format. A date cell holds a QDateTime whose
// date() and time() are the wall-clock values (kept as UTC). The format is a BIFF format id;
// formatString is the code for ids the workbook defines itself and may stay empty for built-in
// ids. An empty cell may still carry a format (a pre-formatted blank).
class Cell {
public:
    enum Kind : quint8 { Empty, Text, Number, DateTime, Boolean };

    Cell() = default;
    static Cell text(const QString &text, int formatId = 0, const QString &formatString = {});
    static Cell number(double value, int formatId = 0, const QString &formatString = {});
    // A date-time cell; without a format it shows as a date, or as a date and time when the
    // value has a time of day.
    static Cell dateTime(const QDateTime &value, int formatId = -1, const QString &formatString = {});
    static Cell boolean(bool value, int formatId = 0, const QString &formatString = {});
    // A blank cell with a format.
    static Cell blank(int formatId, const QString &formatString = {});

    // A cell for a value as datasets hold it: null gives an empty cell (a typed null date or
    // time keeps its date format), numbers give number cells, QDate a date (format 14),
    // QDateTime a date and time (format 22), QTime a time (format 21), bool a boolean, anything
    // else its text. NaN and infinities, which a workbook cannot hold, become their text.
    static Cell fromVariant(const QVariant &value);

    Kind kind() const { return m_kind; }
    bool isEmpty() const { return m_kind == Empty; }
    // Empty and without a format: nothing to keep.
    bool isBlank() const { return m_kind == Empty && m_formatId == 0 && m_formatString.isEmpty(); }
    const QVariant &value() const { return m_value; }
    int formatId() const { return m_formatId; }
    const QString &formatString() const { return m_formatString; }
    void setFormat(int formatId, const QString &formatString = {});

    bool operator==(const Cell &other) const;

private:
    Cell(Kind kind, QVariant value, int formatId, const QString &formatString);

    QVariant m_value;
    QString m_formatString;
    quint16 m_formatId = 0;
    Kind m_kind = Empty;
};
