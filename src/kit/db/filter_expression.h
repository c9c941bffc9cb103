#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>

// A row filter written as text, as the windows and the grid's filter row build it:
//     xtbs=1 and RYID='0001'
//     DeptLvCode like '01%' and not (State='离职' or State='退休')
//     Name contains '张'
// Operands are field names, numbers (-1, 2.5) and texts between single quotes, a quote inside
// being doubled ('O''Brien'). Operators: = <> != < > <= >=, like (with % for any run and _ for
// one character), contains (a plain part of the text), each of those two also as "not like" /
// "not contains", and, or, not and parentheses. Keywords ignore case.
//
// Comparisons: a null value matches no comparison (not even = '' or <>). A number compares with
// a number, or with a text that reads as a number; with any other text (Age < 'abc') or a date it
// matches no comparison, as a null does; a date compares with a text 'YYYY-MM-DD'
// (optionally with a time); texts compare exactly, character by character. like and contains
// ignore case and look at the value's text (dates as 'YYYY-MM-DD').
class FilterExpression {
public:
    // Parses the text; throws DbError naming the place of a syntax error.
    explicit FilterExpression(const QString &text);
    ~FilterExpression();
    FilterExpression(const FilterExpression &) = delete;
    FilterExpression &operator=(const FilterExpression &) = delete;

    QString text() const { return m_text; }
    // The field names the text mentions, each once, in order of first use. An evaluation asks
    // for values by position in this list.
    const QStringList &fieldNames() const { return m_fields; }

    // Gives the value of a field of the row being tested, a null as an invalid QVariant; the
    // reference must stay valid until the next call.
    using ValueGetter = std::function<const QVariant &(int fieldPosition)>;
    bool matches(const ValueGetter &value) const;

    // The literal for a text value: between single quotes, quotes doubled.
    static QString quoted(const QString &text);

    struct Node;

private:
    QString m_text;
    QStringList m_fields;
    std::unique_ptr<Node> m_root;
};
