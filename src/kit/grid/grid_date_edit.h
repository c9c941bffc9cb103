#pragma once

#include <QDate>
#include <QLineEdit>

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

    // The short date format of every date the program shows: "yyyy-MM-dd".
    static QString displayFormat();
    static QString toText(const QDate &date);
    // Null when the text is no date.
    static QDate fromText(const QString &text);

private:
    void showCalendar();

    QCalendarWidget *m_calendar = nullptr;
};
