#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

// The expressions inside a text object: "[link.field]" is a field of a dataset link, "[name]"
// a variable (the built-in ones below, else asked of the report's value handler); "[[" is a
// literal "[". A "[" that is never closed stays literal.
class ReportExpression {
public:
    static const QString PageNumberName;   // 页码
    static const QString PageCountName;    // 总页数
    static const QString DateName;         // 日期
    static const QString TimeName;         // 时间
    static const QString LineNumberName;   // 行号: the row number within its data band

    struct Segment {
        QString text;
        bool isExpression = false;
    };
    using Resolver = std::function<QVariant(const QString &name)>;

    static QList<Segment> parse(const QString &text);
    // The names between brackets, in order.
    static QStringList names(const QString &text);
    // The text with each expression replaced by its value shown through format.
    static QString evaluate(const QString &text, const Resolver &resolve, const QString &format);
    // A value as printed. A date pattern ("yyyy年MM月dd日") applies to dates and to texts holding
    // an ISO date; a number pattern ("#,##0.00", "0.0", with any text around it) applies to
    // numbers and numeric texts; anything else prints as it is.
    static QString formatValue(const QVariant &value, const QString &format);
};
