/*
 * Turns one filter-row cell into a filter term in three steps: it looks for a leading operator,
 * types the operand by the field's type, and joins field, operator and literal. The operator list
 * is tried in order, so a two-character operator wins over its one-character prefix.
 */
#include "grid_filter_term.h"

#include "filter_expression.h"
#include "grid_date_edit.h"

#include <QRegularExpression>
#include <QStringList>

QString FilterRowTerm(const QString &fieldName, QMetaType::Type type, const QString &cellText)
{
    const QString text = cellText.trimmed();
    if (text.isEmpty())
        return {};
    // Two-character operators first, so "<=" is not read as "<" and "=".
    static const QStringList operators = {QStringLiteral("<="), QStringLiteral(">="), QStringLiteral("<>"),
                                          QStringLiteral("<"), QStringLiteral(">"), QStringLiteral("=")};
    QString op;
    for (const QString &o : operators) {
        if (text.startsWith(o)) {
            op = o;
            break;
        }
    }
    // Text with no leading operator becomes a contains term, quoted whole, so "a<b" searches for
    // that text.
    if (op.isEmpty())
        return fieldName + QStringLiteral(" contains ") + FilterExpression::quoted(text);

    const QString operand = text.mid(op.size()).trimmed();
    // An operator with nothing after it, such as ">", gives an empty term.
    if (operand.isEmpty())
        return {};
    // The operand stays quoted text unless the field's type turns it into a number or a date.
    QString literal = FilterExpression::quoted(operand);
    switch (type) {
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::Short: case QMetaType::UShort: case QMetaType::Long: case QMetaType::ULong:
    case QMetaType::Double: case QMetaType::Float: {
        // Only an optional minus, digits and an optional fraction count as a number; "+5", ".5"
        // and "1e3" stay quoted.
        static const QRegularExpression number(QStringLiteral("^-?\\d+(\\.\\d+)?$"));
        if (number.match(operand).hasMatch())
            literal = operand;
        break;
    }
    case QMetaType::QDate:
    case QMetaType::QDateTime: {
        const QDate date = GridDateEdit::fromText(operand);
        // A date is rewritten as ISO YYYY-MM-DD, so both accepted typed forms compare the same
        // way.
        if (date.isValid())
            literal = FilterExpression::quoted(date.toString(Qt::ISODate));
        break;
    }
    default:
        break;
    }
    return fieldName + QLatin1Char(' ') + op + QLatin1Char(' ') + literal;
}
