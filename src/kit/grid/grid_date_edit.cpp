/*
 * A line edit for a nullable date that shows and reads a fixed year-month-day format and opens a
 * calendar popup from a trailing arrow action. fromText reads the text in that format or two
 * further spellings. value() reports empty text as null, a readable text as a date and anything
 * else as the raw text.
 */
#include "grid_date_edit.h"

#include "clock.h"
#include "ui_services.h"

#include <QAction>
#include <QCalendarWidget>
#include <QStyle>

GridDateEdit::GridDateEdit(QWidget *parent)
    : QLineEdit(parent)
{
    QAction *pick = addAction(style()->standardIcon(QStyle::SP_ArrowDown), QLineEdit::TrailingPosition);
    connect(pick, &QAction::triggered, this, &GridDateEdit::showCalendar);
}

QString GridDateEdit::displayFormat()
{
    // The program's one short date format, whatever the machine's locale says.
    return QStringLiteral("yyyy-MM-dd");
}

QString GridDateEdit::toText(const QDate &date)
{
    return date.isValid() ? date.toString(displayFormat()) : QString();
}

QDate GridDateEdit::fromText(const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return {};
    QDate d = QDate::fromString(t, displayFormat());
    if (!d.isValid())
        d = QDate::fromString(t, Qt::ISODate);
    if (!d.isValid())
        d = QDate::fromString(t, QStringLiteral("yyyy/M/d"));
    return d;
}

void GridDateEdit::setDate(const QDate &date)
{
    setText(toText(date));
}

QDate GridDateEdit::date() const
{
    return fromText(text());
}

bool GridDateEdit::hasValidInput() const
{
    return text().trimmed().isEmpty() || date().isValid();
}

QVariant GridDateEdit::value() const
{
    if (text().trimmed().isEmpty())
        return {};
    const QDate d = date();
    // Unreadable text is passed on as text rather than dropped, so the one who writes the value
    // sees what was typed.
    return d.isValid() ? QVariant(d) : QVariant(text());
}

void GridDateEdit::showCalendar()
{
    // A child of the box, so that a grid does not take the popup's focus for leaving the cell.
    if (!m_calendar) {
        m_calendar = new QCalendarWidget(this);
        m_calendar->setWindowFlags(Qt::Popup);
        connect(m_calendar, &QCalendarWidget::clicked, this, [this](QDate d) {
            setDate(d);
            m_calendar->hide();
            setFocus();
            Q_EMIT datePicked();
        });
    }
    const QDate current = date();
    // Opens on the edit's date, or on the program clock's today when the text holds none.
    m_calendar->setSelectedDate(current.isValid() ? current : UiServices::clock().today());
    m_calendar->adjustSize();
    m_calendar->move(mapToGlobal(QPoint(0, height())));
    m_calendar->show();
    m_calendar->setFocus();
}
