#pragma once

#include <QDate>
#include <QLineEdit>
#include <QVariant>

class QCalendarWidget;

// A nullable date box: the date in the user's short date format (with a four-digit year), an
// empty box for no date, and a calendar to pick from. Typed text is read in the short date
// format or as YYYY-MM-DD.
class GridDateEdit : public QLineEdit {
    Q_OBJECT

public:
    explicit GridDateEdit(QWidget *parent = nullptr);

    // A null date empties the box.
    void setDate(const QDate &date);
    // Null when the box is empty or holds no date.
    QDate date() const;
    // The box is empty or holds a date.
    bool hasValidInput() const;
    // What the box gives its field: the date, null when empty, and a text that is no date as
    // typed, so that the field refuses it like any other value it cannot take.
    QVariant value() const;

    // The short date format of every date the program shows: "yyyy-MM-dd".
    static QString displayFormat();
    static QString toText(const QDate &date);
    // Null when the text is no date.
    static QDate fromText(const QString &text);

Q_SIGNALS:
    // A day was picked from the calendar (typing in the box does not say this).
    void datePicked();

private:
    void showCalendar();

    QCalendarWidget *m_calendar = nullptr;
};
