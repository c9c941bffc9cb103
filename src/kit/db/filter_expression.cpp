/*
 * Parses a filter text once, in the constructor, into a tree of Nodes, then evaluates that tree
 * per row through matches(). Parser is a recursive-descent reader: advance() cuts the next token,
 * and parseOr, parseAnd, parseNot and parsePrimary build nodes in order of precedence. Each field
 * name met is recorded in m_fields, and operands keep only its position, so the caller's getter
 * supplies values by position. Comparisons go through compareForFilter, which yields no order for
 * nulls or unlike kinds, and such a comparison is false. Any syntax error throws DbError naming
 * the character position, with the whole filter text as driverText.
 */
#include "filter_expression.h"

#include "cell_values.h"
#include "database.h"

#include <QDate>
#include <QDateTime>

#include <optional>

// A node of the parsed tree: And, Or and Not use left and right; Compare uses a, op and b; Like
// and Contains use a and pattern.
struct FilterExpression::Node {
    enum Kind { And, Or, Not, Compare, Like, Contains };
    enum Op { Eq, Ne, Lt, Gt, Le, Ge };
    struct Operand {
        int field = -1;    // position in the field list, or -1 for a literal
        QVariant literal;
    };

    Kind kind = Compare;
    Op op = Eq;
    std::unique_ptr<Node> left;
    std::unique_ptr<Node> right;
    Operand a;
    Operand b;
    QString pattern;   // like / contains, case-folded
};

namespace {

using Node = FilterExpression::Node;

// A token with its start offset in the text; value holds the parsed literal of String and Number
// tokens.
struct Token {
    enum Type { End, Ident, Number, String, Op, LParen, RParen };
    Type type = End;
    QString text;
    QVariant value;
    int pos = 0;
};

class Parser {
public:
    Parser(const QString &text, QStringList &fields) : m_text(text), m_fields(fields) { advance(); }

    // Parses the whole text; tokens left after a complete expression are an error, so "a=1 b=2"
    // fails at b.
    std::unique_ptr<Node> parseAll()
    {
        auto root = parseOr();
        if (m_tok.type != Token::End)
            fail(QStringLiteral("多余的内容“%1”").arg(m_tok.text));
        return root;
    }

private:
    [[noreturn]] void fail(const QString &what) const
    {
        // The position is 1-based and points at the token being read, or, for an unterminated
        // quote, at the end of the text.
        throw DbError(QStringLiteral("筛选条件有误（第%1个字符）：%2").arg(m_tok.pos + 1).arg(what),
                      m_text);
    }

    bool isKeyword(const char *word) const
    {
        return m_tok.type == Token::Ident && m_tok.text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
    }

    // Skips blanks and reads one token into m_tok. At the end of the text the token stays End,
    // with pos equal to the text's length.
    void advance()
    {
        const int n = m_text.size();
        while (m_at < n && m_text.at(m_at).isSpace())
            ++m_at;
        m_tok = Token();
        m_tok.pos = m_at;
        if (m_at >= n)
            return;
        const QChar c = m_text.at(m_at);
        if (c == QLatin1Char('(') || c == QLatin1Char(')')) {
            m_tok.type = c == QLatin1Char('(') ? Token::LParen : Token::RParen;
            m_tok.text = c;
            ++m_at;
            return;
        }
        if (c == QLatin1Char('\'')) {
            QString s(QStringLiteral(""));   // '' is an empty text, not null
            int i = m_at + 1;
            for (;;) {
                if (i >= n) {
                    m_at = i;
                    fail(QStringLiteral("文字缺少结束的单引号"));
                }
                if (m_text.at(i) == QLatin1Char('\'')) {
                    // Two quotes inside a text stand for one quote: 'O''Neil' reads as O'Neil.
                    if (i + 1 < n && m_text.at(i + 1) == QLatin1Char('\'')) {
                        s += QLatin1Char('\'');
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                s += m_text.at(i++);
            }
            m_tok.type = Token::String;
            m_tok.text = m_text.mid(m_at, i - m_at);
            m_tok.value = s;
            m_at = i;
            return;
        }
        // A minus reads as a sign only when a digit follows it at once, so "-5" is a number, while
        // "- 5" and a lone "-" reach the unrecognised-character error.
        const bool negative = c == QLatin1Char('-') && m_at + 1 < n && m_text.at(m_at + 1).isDigit();
        if (c.isDigit() || negative) {
            int i = m_at + (negative ? 1 : 0);
            while (i < n && m_text.at(i).isDigit())
                ++i;
            bool fraction = false;
            // A fraction needs a digit after the dot. "3." reads as 3, and the dot then fails as
            // an unrecognised character.
            if (i + 1 < n && m_text.at(i) == QLatin1Char('.') && m_text.at(i + 1).isDigit()) {
                fraction = true;
                i += 1;
                while (i < n && m_text.at(i).isDigit())
                    ++i;
            }
            m_tok.type = Token::Number;
            m_tok.text = m_text.mid(m_at, i - m_at);
            bool ok = false;
            if (fraction) {
                m_tok.value = m_tok.text.toDouble(&ok);
            } else {
                // Integers that overflow qlonglong fall back to double rather than failing.
                m_tok.value = m_tok.text.toLongLong(&ok);
                if (!ok)
                    m_tok.value = m_tok.text.toDouble(&ok);
            }
            m_at = i;
            if (!ok)
                fail(QStringLiteral("数字“%1”无效").arg(m_tok.text));
            return;
        }
        if (c.isLetter() || c == QLatin1Char('_')) {
            int i = m_at + 1;
            while (i < n && (m_text.at(i).isLetterOrNumber() || m_text.at(i) == QLatin1Char('_')))
                ++i;
            m_tok.type = Token::Ident;
            m_tok.text = m_text.mid(m_at, i - m_at);
            m_at = i;
            return;
        }
        // Two-character operators are tried first, so "<=" is not read as "<" followed by "=".
        static const char *const ops[] = {"<>", "!=", "<=", ">=", "=", "<", ">"};
        for (const char *op : ops) {
            const QLatin1String o(op);
            if (QStringView(m_text).mid(m_at).startsWith(o)) {
                m_tok.type = Token::Op;
                m_tok.text = o;
                m_at += int(o.size());
                return;
            }
        }
        fail(QStringLiteral("无法识别的字符“%1”").arg(c));
    }

    // "or" binds loosest and "and" binds tighter, both left-associative: "a=1 or b=2 and c=3"
    // parses as a=1 or (b=2 and c=3).
    std::unique_ptr<Node> parseOr()
    {
        auto left = parseAnd();
        while (isKeyword("or")) {
            advance();
            auto node = std::make_unique<Node>();
            node->kind = Node::Or;
            node->left = std::move(left);
            node->right = parseAnd();
            left = std::move(node);
        }
        return left;
    }

    std::unique_ptr<Node> parseAnd()
    {
        auto left = parseNot();
        while (isKeyword("and")) {
            advance();
            auto node = std::make_unique<Node>();
            node->kind = Node::And;
            node->left = std::move(left);
            node->right = parseNot();
            left = std::move(node);
        }
        return left;
    }

    std::unique_ptr<Node> parseNot()
    {
        // Recursion lets "not" repeat, so "not not a=1" is a valid filter.
        if (isKeyword("not")) {
            advance();
            auto node = std::make_unique<Node>();
            node->kind = Node::Not;
            node->left = parseNot();
            return node;
        }
        return parsePrimary();
    }

    std::unique_ptr<Node> parsePrimary()
    {
        // A parenthesised group returns its inner tree directly; no node marks the parentheses.
        if (m_tok.type == Token::LParen) {
            advance();
            auto inner = parseOr();
            if (m_tok.type != Token::RParen)
                fail(QStringLiteral("缺少右括号"));
            advance();
            return inner;
        }
        auto node = std::make_unique<Node>();
        node->a = parseOperand();
        bool negate = false;
        // "x not like 'a%'" becomes Not over Like. Since Like is false for a null x, such a row
        // passes "not like".
        if (isKeyword("not")) {
            advance();
            negate = true;
            if (!isKeyword("like") && !isKeyword("contains"))
                fail(QStringLiteral("not 之后应为 like 或 contains"));
        }
        if (isKeyword("like") || isKeyword("contains")) {
            node->kind = isKeyword("like") ? Node::Like : Node::Contains;
            advance();
            if (m_tok.type != Token::String && m_tok.type != Token::Number)
                fail(QStringLiteral("like 与 contains 之后应为文字"));
            // A numeric pattern is taken as its text. The pattern is case-folded once here, and
            // likeMatch folds only the row's text.
            node->pattern = cellText(m_tok.value).toCaseFolded();
            advance();
            if (!negate)
                return node;
            auto notNode = std::make_unique<Node>();
            notNode->kind = Node::Not;
            notNode->left = std::move(node);
            return notNode;
        }
        if (m_tok.type != Token::Op)
            fail(QStringLiteral("缺少比较运算符"));
        const QString op = m_tok.text;
        if (op == QLatin1String("="))
            node->op = Node::Eq;
        else if (op == QLatin1String("<>") || op == QLatin1String("!="))
            node->op = Node::Ne;
        else if (op == QLatin1String("<"))
            node->op = Node::Lt;
        else if (op == QLatin1String(">"))
            node->op = Node::Gt;
        else if (op == QLatin1String("<="))
            node->op = Node::Le;
        else
            node->op = Node::Ge;
        advance();
        node->b = parseOperand();
        return node;
    }

    Node::Operand parseOperand()
    {
        Node::Operand o;
        switch (m_tok.type) {
        case Token::String:
        case Token::Number:
            o.literal = m_tok.value;
            break;
        case Token::Ident: {
            // Keywords cannot stand as operands, so "and = 1" fails here instead of naming a field
            // "and".
            static const char *const reserved[] = {"and", "or", "not", "like", "contains"};
            for (const char *r : reserved)
                if (isKeyword(r))
                    fail(QStringLiteral("此处应为字段名或值，而不是“%1”").arg(m_tok.text));
            int at = -1;
            // A name already listed, ignoring case, reuses its position; a new name is appended.
            // "Age>1 and age<9" therefore yields one field.
            for (int i = 0; i < m_fields.size(); ++i)
                if (m_fields.at(i).compare(m_tok.text, Qt::CaseInsensitive) == 0)
                    at = i;
            if (at < 0) {
                at = int(m_fields.size());
                m_fields << m_tok.text;
            }
            o.field = at;
            break;
        }
        default:
            fail(m_tok.type == Token::End ? QStringLiteral("条件不完整") : QStringLiteral("此处应为字段名或值"));
        }
        advance();
        return o;
    }

    const QString &m_text;
    QStringList &m_fields;
    int m_at = 0;
    Token m_tok;
};

// Orders a and b for a comparison; nothing when they cannot be compared (a null, or a text that
// does not read as the other side's kind).
std::optional<int> compareForFilter(const QVariant &a, const QVariant &b)
{
    const auto order = [](auto x, auto y) { return x < y ? -1 : (y < x ? 1 : 0); };
    const int ta = a.typeId();
    const int tb = b.typeId();
    // The common cases first; a null there is an invalid QVariant or a null QString.
    if (ta == QMetaType::QString && tb == QMetaType::QString) {
        const QString &x = *static_cast<const QString *>(a.constData());
        const QString &y = *static_cast<const QString *>(b.constData());
        if (x.isNull() || y.isNull())
            return std::nullopt;
        const int c = x.compare(y);
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    if (ta == QMetaType::LongLong && tb == QMetaType::LongLong)
        return order(*static_cast<const qlonglong *>(a.constData()), *static_cast<const qlonglong *>(b.constData()));
    if (cellIsNull(a) || cellIsNull(b))
        return std::nullopt;
    const bool na = cellIsNumeric(a);
    const bool nb = cellIsNumeric(b);
    // When neither side is floating-point, both are compared as 64-bit integers, which keeps
    // values above 2^53 exact. Otherwise both are compared as doubles.
    if (na && nb) {
        if (ta != QMetaType::Double && ta != QMetaType::Float && tb != QMetaType::Double && tb != QMetaType::Float)
            return order(a.toLongLong(), b.toLongLong());
        return order(a.toDouble(), b.toDouble());
    }
    if (na || nb) {
        const QVariant &num = na ? a : b;
        const QVariant &other = na ? b : a;
        if (other.typeId() == QMetaType::QString) {
            bool ok = false;
            // A text is trimmed and read as a double: "Age < ' 30 '" compares the age with 30.
            const double d = other.toString().trimmed().toDouble(&ok);
            if (ok) {
                const int c = order(num.toDouble(), d);
                // The order is negated when the number stood on the right: 5 vs '3' gives 1, and
                // '3' vs 5 gives -1.
                return na ? c : -c;
            }
        }
        // "Age < 'abc'": a number has no place among texts, so such a comparison holds for no row.
        return std::nullopt;
    }
    const bool da = ta == QMetaType::QDate || ta == QMetaType::QDateTime;
    const bool db = tb == QMetaType::QDate || tb == QMetaType::QDateTime;
    if (da || db) {
        QVariant x = a;
        QVariant y = b;
        // If either side is a date-time, both are converted to QDateTime; otherwise both become
        // QDate.
        const QMetaType::Type target = (ta == QMetaType::QDateTime || tb == QMetaType::QDateTime)
                                           ? QMetaType::QDateTime
                                           : QMetaType::QDate;
        try {
            // A text that convertCell cannot read as the target type throws DbError; that is
            // caught below and the comparison holds for no row.
            x = convertCell(a, target, QString());
            y = convertCell(b, target, QString());
        } catch (const DbError &) {
            return std::nullopt;
        }
        if (cellIsNull(x) || cellIsNull(y))
            return std::nullopt;
        if (target == QMetaType::QDate)
            return order(x.toDate(), y.toDate());
        return order(x.toDateTime(), y.toDateTime());
    }
    if (ta == QMetaType::QString && tb == QMetaType::QString) {
        const int c = a.toString().compare(b.toString());
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    // The remaining kinds, such as booleans, are ordered by their text forms.
    return order(cellText(a), cellText(b));
}

// SQL LIKE against a case-folded pattern: % any run (also empty), _ exactly one character. The
// text is folded character by character as it is compared.
bool likeMatch(QStringView text, QStringView pattern)
{
    // Runs a greedy match with backtracking to the last '%'. starP marks that '%', and starT marks
    // where its run began. For "abc" against "%c", the 'c' fails on 'a' and then on 'b', each time
    // letting '%' absorb one more character, and matches at t=2.
    qsizetype t = 0, p = 0, starP = -1, starT = 0;
    while (t < text.size()) {
        if (p < pattern.size() && pattern[p] == QLatin1Char('%')) {
            starP = p++;
            starT = t;
        } else if (p < pattern.size() && (pattern[p] == QLatin1Char('_') || pattern[p] == text[t].toCaseFolded())) {
            ++p;
            ++t;
        } else if (starP >= 0) {
            p = starP + 1;
            t = ++starT;
        } else {
            return false;
        }
    }
    // Trailing '%' signs match the empty rest of the text, so "ab" matches "ab%%".
    while (p < pattern.size() && pattern[p] == QLatin1Char('%'))
        ++p;
    return p == pattern.size();
}

// Field operands are fetched through the getter by their position in m_fields; literal operands
// use the value parsed from the text.
bool evaluate(const Node &n, const FilterExpression::ValueGetter &value)
{
    switch (n.kind) {
    case Node::And:
        return evaluate(*n.left, value) && evaluate(*n.right, value);
    case Node::Or:
        return evaluate(*n.left, value) || evaluate(*n.right, value);
    case Node::Not:
        return !evaluate(*n.left, value);
    case Node::Like:
    case Node::Contains: {
        const QVariant &v = n.a.field >= 0 ? value(n.a.field) : n.a.literal;
        // A null never matches like or contains, under either operator.
        if (cellIsNull(v))
            return false;
        // A QString value is used in place, without copying; any other kind is converted to text
        // first.
        const QString converted = v.typeId() == QMetaType::QString ? QString() : cellText(v);
        const QString &text = v.typeId() == QMetaType::QString ? *static_cast<const QString *>(v.constData()) : converted;
        return n.kind == Node::Contains ? text.contains(n.pattern, Qt::CaseInsensitive) : likeMatch(text, n.pattern);
    }
    case Node::Compare: {
        const QVariant &a = n.a.field >= 0 ? value(n.a.field) : n.a.literal;
        const QVariant &b = n.b.field >= 0 ? value(n.b.field) : n.b.literal;
        const std::optional<int> c = compareForFilter(a, b);
        // A pair without an order fails every operator, "<>" included, so "Name <> 'x'" skips rows
        // whose Name is null.
        if (!c)
            return false;
        switch (n.op) {
        case Node::Eq: return *c == 0;
        case Node::Ne: return *c != 0;
        case Node::Lt: return *c < 0;
        case Node::Gt: return *c > 0;
        case Node::Le: return *c <= 0;
        case Node::Ge: return *c >= 0;
        }
    }
    }
    return false;
}

} // namespace

// An empty or malformed text throws DbError from here, so every constructed expression has a root.
// m_fields then lists each field name in the order it first appears.
FilterExpression::FilterExpression(const QString &text)
    : m_text(text)
{
    Parser parser(m_text, m_fields);
    m_root = parser.parseAll();
}

FilterExpression::~FilterExpression() = default;

bool FilterExpression::matches(const ValueGetter &value) const
{
    return evaluate(*m_root, value);
}

// Builds a filter literal that the tokenizer reads back unchanged: O'Neil becomes 'O''Neil'.
QString FilterExpression::quoted(const QString &text)
{
    QString out = text;
    out.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + out + QLatin1Char('\'');
}
