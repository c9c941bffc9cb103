#pragma once

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>

class ReportExprContext;
class ReportExprNode;

// The expressions inside a text object, each between "[" and "]" (see ReportExprParser for what
// they may hold): "[link.field]" is a field of a dataset link, "[name]" a variable (the built-in
// ones below, else asked of the report's value handler), "[IF(L.Sex='男', '先生', '女士')]" a
// calculation. "[[" is a literal "["; a "[" that is never closed stays literal; brackets and
// quoted texts nest inside an expression. An expression that cannot be parsed, or that names a
// field its dataset lacks, prints as its own text behind ErrorMark, so the mistake shows on the
// page and the rest still prints.
class ReportExpression {
public:
    static const QString PageNumberName;   // 页码
    static const QString PageCountName;    // 总页数
    static const QString DateName;         // 日期
    static const QString TimeName;         // 时间
    static const QString LineNumberName;   // 行号: the row number within its data band

    static const QString ErrorMark;        // ※

    struct Segment {
        QString text;
        bool isExpression = false;
        int position = 0;   // where the expression's own text starts within the whole text
    };
    using Resolver = std::function<QVariant(const QString &name)>;

    static QList<Segment> parse(const QString &text);
    // The names between brackets, in order.
    static QStringList names(const QString &text);
    // The text with each expression replaced by its value shown through format.
    static QString evaluate(const QString &text, const Resolver &resolve, const QString &format);
    // The same with a context that also answers totals (the page builder's, inside a band).
    static QString evaluate(const QString &text, const ReportExprContext &context, const QString &format);
    // A value as printed. A date pattern ("yyyy年MM月dd日") applies to dates and to texts holding
    // an ISO date; a number pattern ("#,##0.00", "0.0", with any text around it) applies to
    // numbers and numeric texts; anything else prints as it is.
    static QString formatValue(const QVariant &value, const QString &format);

    // The fields of the links a template reads, as far as they are known: a name "link.field"
    // whose link is listed with fields names an unknown field when the field is not among them.
    // A link not listed (unknown, unbound, or with no fields to tell) is not judged.
    class KnownFields {
    public:
        void add(const QString &link, const QStringList &fields);
        bool lacks(const QString &name) const;
        bool isEmpty() const { return m_fields.isEmpty(); }

    private:
        QHash<QString, QSet<QString>> m_fields;   // lower case
    };
    // The first name in the tree that reads a field its link lacks, or null.
    static const ReportExprNode *unknownField(const ReportExprNode &node, const KnownFields &fields);

    // The first expression of text that cannot be parsed, or that reads a field unknown to
    // fields: false with the message and the position (0-based, within text) where it stops.
    static bool check(const QString &text, QString *message, int *position, const KnownFields *fields = nullptr);
    // The same for a condition, one expression with or without its brackets.
    static bool checkCondition(const QString &condition, QString *message, int *position,
                               const KnownFields *fields = nullptr);
    static QString unknownFieldMessage(const QString &name);
    // A condition: a bare expression or one expression in brackets; empty holds.
    static QString conditionSource(const QString &condition);

    // A text parsed once and evaluated for each row.
    class Compiled {
    public:
        struct Part {
            QString text;   // literal text, or the source of the expression
            std::shared_ptr<const ReportExprNode> node;   // null: literal, or an expression in error
            bool isExpression = false;
        };
        Compiled() = default;
        explicit Compiled(const QString &text);
        // A condition (see conditionSource): one expression, or none when it is empty.
        static Compiled condition(const QString &condition);

        QString evaluate(const ReportExprContext &context, const QString &format) const;
        // The value of a text that is one expression (a condition, a picture's source).
        QVariant value(const ReportExprContext &context) const;
        bool holds(const ReportExprContext &context) const;
        bool isEmpty() const { return parts.isEmpty(); }
        QStringList names() const;
        // An expression that reads a field its link lacks prints as its own text behind
        // ErrorMark, as one that cannot be parsed does, rather than as an empty text.
        void markUnknownFields(const KnownFields &fields);

        QList<Part> parts;
    };
};
