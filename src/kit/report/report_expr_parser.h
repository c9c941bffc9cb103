#pragma once

#include <QString>
#include <QStringList>
#include <QDate>
#include <QVariant>

#include <memory>
#include <vector>

// One parsed expression, the part between "[" and "]" of a text:
//
//   literals     12  3.5  '文本'  "文本"  #2024-01-31#  true  false  null
//   names        L.Pay  dwmc  页码  [any name]   a field "link.field" or a variable
//   operators    unary - and not;  * / mod;  + -;  &;  = <> != < <= > >=;  and;  or
//   functions    NAME(arguments), the names below, in any letter case
//
// "+" adds numbers (a date and a number: days) and joins anything else as text; "&" always
// joins text. A NULL in arithmetic gives NULL, as does a wrong type or a division by zero;
// in comparisons and texts a NULL counts as the empty text. Nothing here throws.
class ReportExprNode {
public:
    enum class Kind { Literal, Name, Unary, Binary, Call, Aggregate };

    Kind kind = Kind::Literal;
    QVariant value;   // Literal
    QString name;     // Name: the name; Unary/Binary: the operator; Call/Aggregate: the function, upper case
    int position = 0; // where it starts in the source, for the designer's messages
    std::vector<std::unique_ptr<ReportExprNode>> args;
};

class ReportExprParser {
public:
    struct Function {
        QString name;
        QString arguments;   // as the expression editor shows them
        QString description;
        int minArgs = 0;
        int maxArgs = 0;
        bool aggregate = false;
    };
    // Every function the expressions know, in the order the expression editor lists them.
    static const QList<Function> &functions();
    static const Function *function(const QString &name);

    // The tree of source, or null with a message (Chinese) and the position (0-based) where
    // parsing stopped.
    static std::shared_ptr<const ReportExprNode> parse(const QString &source, QString *error = nullptr,
                                                       int *errorPosition = nullptr);
};

// Answers the names and totals of an expression while it is evaluated.
class ReportExprContext {
public:
    virtual ~ReportExprContext() = default;
    virtual QVariant value(const QString &name) const = 0;
    // The current value of a total (an Aggregate node); outside a report there is none.
    virtual QVariant aggregate(const ReportExprNode *node) const;
};

namespace ReportExprEval {
QVariant evaluate(const ReportExprNode &node, const ReportExprContext &context);
// Conditions and IF: true, a non-zero number, a text other than "", "0" and "false", a date.
bool isTrue(const QVariant &value);
bool isNull(const QVariant &value);
// The number a value stands for (a number, a numeric text, a bool), or false.
bool toNumber(const QVariant &value, double *number);
// A date, a date-time at midnight or an ISO date text as a date.
QDate toDate(const QVariant &value);
// Every name the tree reads, fields and variables alike, in order.
void collectNames(const ReportExprNode &node, QStringList *names);
void collectAggregates(const ReportExprNode &node, std::vector<const ReportExprNode *> *out);
}
