/*
 * Turns report expression text into a tree of ReportExprNode by recursive descent, and evaluates
 * such trees against a ReportExprContext. Parser::advance keeps exactly one token of lookahead in
 * m_tok; each parse level takes the operators of its precedence, from or (loosest) through and,
 * not, comparisons, &, + and -, * / mod, and the unary sign, down to literals, names and calls.
 * Only the first error is kept, with its position, and parsing yields a null tree whenever one was
 * recorded. Evaluation walks the tree, hands total nodes to the context, and runs calls by their
 * canonical names from the functions() table.
 */
#include "report_expr_parser.h"

#include "chinese_money.h"
#include "report_expression.h"

#include <QDate>
#include <QDateTime>
#include <QRegularExpression>

#include <cmath>

namespace {

using Node = ReportExprNode;
using NodePtr = std::unique_ptr<ReportExprNode>;

// Names of the scopes a total may be given instead of the one of its band.
const QStringList &scopeNames()
{
    // A total's optional second argument must be one of these literals; the error message lists
    // only the first four.
    static const QStringList names = { QStringLiteral("分组"), QStringLiteral("本页"), QStringLiteral("累计"),
                                       QStringLiteral("承前页"), QStringLiteral("group"), QStringLiteral("page"),
                                       QStringLiteral("report"), QStringLiteral("carried") };
    return names;
}

// position is the index in the source of the token's first character, after skipped spaces; value
// holds the parsed literal for Number, String and Date tokens.
struct Token {
    enum Type { End, Number, String, Date, Name, Op, LParen, RParen, Comma, Error };
    Type type = End;
    QString text;
    QVariant value;
    int position = 0;
};

bool isNameStart(QChar c)
{
    return c.isLetter() || c == QLatin1Char('_');
}

bool isNamePart(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

class Parser {
public:
    // Reading the first token here means m_tok is always the current lookahead once construction
    // ends.
    explicit Parser(const QString &source) : m_src(source) { advance(); }

    NodePtr parseAll()
    {
        NodePtr n = parseOr();
        if (n && m_tok.type != Token::End)
            fail(QStringLiteral("多余的内容“%1”").arg(m_tok.text), m_tok.position);
        // Even a partly built tree is dropped when any error was recorded along the way.
        return m_error.isEmpty() ? std::move(n) : nullptr;
    }

    QString error() const { return m_error; }
    int errorPosition() const { return m_errorPos; }

private:
    void fail(const QString &message, int position)
    {
        // Only the first failure is kept, since later ones are usually consequences of it.
        if (m_error.isEmpty()) {
            m_error = message;
            m_errorPos = position;
        }
    }

    void advance()
    {
        const qsizetype n = m_src.size();
        while (m_pos < n && m_src.at(m_pos).isSpace())
            ++m_pos;
        Token t;
        t.position = int(m_pos);
        if (m_pos >= n) {
            m_tok = t;
            return;
        }
        const QChar c = m_src.at(m_pos);
        // A number starts with a digit, or with a dot followed by a digit: "12" gives the integer
        // 12, "12.5", ".5" and "12." give doubles, and an integer too long for qlonglong fails
        // toLongLong and is kept as a double instead.
        if (c.isDigit() || (c == QLatin1Char('.') && m_pos + 1 < n && m_src.at(m_pos + 1).isDigit())) {
            qsizetype e = m_pos;
            while (e < n && m_src.at(e).isDigit())
                ++e;
            bool isDouble = false;
            if (e < n && m_src.at(e) == QLatin1Char('.')) {
                isDouble = true;
                ++e;
                while (e < n && m_src.at(e).isDigit())
                    ++e;
            }
            t.type = Token::Number;
            t.text = m_src.mid(m_pos, e - m_pos);
            bool ok = false;
            const qlonglong i = isDouble ? 0 : t.text.toLongLong(&ok);
            t.value = ok ? QVariant(i) : QVariant(t.text.toDouble());
            m_pos = e;
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            // A quote inside is written twice.
            QString s;
            // Scanning starts after the opening quote and ends at the first lone copy of the same
            // quote, so 'it''s' reads as it's; an unclosed text leaves m_pos at the end of the
            // source.
            qsizetype i = m_pos + 1;
            bool closed = false;
            while (i < n) {
                if (m_src.at(i) == c) {
                    if (i + 1 < n && m_src.at(i + 1) == c) {
                        s += c;
                        i += 2;
                        continue;
                    }
                    closed = true;
                    ++i;
                    break;
                }
                s += m_src.at(i++);
            }
            if (!closed) {
                t.type = Token::Error;
                t.text = QStringLiteral("文本缺少结束的引号");
            } else {
                t.type = Token::String;
                t.value = s;
                t.text = m_src.mid(m_pos, i - m_pos);
            }
            m_pos = i;
        } else if (c == QLatin1Char('#')) {
            // The date is the text between this # and the next one, trimmed and read as ISO; a
            // missing closing # or an invalid date is an error that skips the rest of the source.
            const qsizetype close = m_src.indexOf(QLatin1Char('#'), m_pos + 1);
            const QDate d = close < 0 ? QDate() : QDate::fromString(m_src.mid(m_pos + 1, close - m_pos - 1).trimmed(),
                                                                   Qt::ISODate);
            if (!d.isValid()) {
                t.type = Token::Error;
                t.text = QStringLiteral("日期应写作 #yyyy-mm-dd#");
                m_pos = n;
            } else {
                t.type = Token::Date;
                t.value = d;
                t.text = m_src.mid(m_pos, close - m_pos + 1);
                m_pos = close + 1;
            }
        } else if (c == QLatin1Char('[')) {
            // A bracketed name may hold any character but "]".
            const qsizetype close = m_src.indexOf(QLatin1Char(']'), m_pos + 1);
            if (close < 0) {
                t.type = Token::Error;
                t.text = QStringLiteral("缺少“]”");
                m_pos = n;
            } else {
                t.type = Token::Name;
                // The token text is the trimmed inside of the brackets; parsePrimary later
                // recognises a bracketed name by the "[" at the token's position in the source.
                t.text = m_src.mid(m_pos + 1, close - m_pos - 1).trimmed();
                m_pos = close + 1;
            }
        } else if (isNameStart(c)) {
            qsizetype e = m_pos + 1;
            for (;;) {
                while (e < n && isNamePart(m_src.at(e)))
                    ++e;
                // "link.field": a dot between two names joins them.
                if (e + 1 < n && m_src.at(e) == QLatin1Char('.') && isNamePart(m_src.at(e + 1))) {
                    e += 2;
                    continue;
                }
                break;
            }
            t.type = Token::Name;
            t.text = m_src.mid(m_pos, e - m_pos);
            m_pos = e;
        } else if (c == QLatin1Char('(')) {
            t.type = Token::LParen;
            t.text = c;
            ++m_pos;
        } else if (c == QLatin1Char(')')) {
            t.type = Token::RParen;
            t.text = c;
            ++m_pos;
        } else if (c == QLatin1Char(',') || c == QChar(0xFF0C)) {   // a full-width comma too
            t.type = Token::Comma;
            t.text = c;
            ++m_pos;
        } else {
            // The two-character operators come before their one-character prefixes, so "<=" is
            // never read as "<" followed by "=".
            static const QStringList ops = { QStringLiteral("<="), QStringLiteral(">="), QStringLiteral("<>"),
                                             QStringLiteral("!="), QStringLiteral("=="), QStringLiteral("+"),
                                             QStringLiteral("-"), QStringLiteral("*"), QStringLiteral("/"),
                                             QStringLiteral("%"), QStringLiteral("&"), QStringLiteral("="),
                                             QStringLiteral("<"), QStringLiteral(">") };
            for (const QString &op : ops) {
                if (QStringView(m_src).mid(m_pos).startsWith(op)) {
                    t.type = Token::Op;
                    // The alternate spellings are stored in canonical form, so the parse levels
                    // and evaluate compare only "<>", "=" and "mod".
                    t.text = op == QLatin1String("!=") ? QStringLiteral("<>")
                           : op == QLatin1String("==") ? QStringLiteral("=")
                           : op == QLatin1String("%")  ? QStringLiteral("mod")
                                                       : op;
                    m_pos += op.size();
                    break;
                }
            }
            if (t.type != Token::Op) {
                t.type = Token::Error;
                t.text = QStringLiteral("不认识的字符“%1”").arg(c);
                m_pos = n;
            }
        }
        m_tok = t;
        // The error is recorded here; parsePrimary then returns null on an Error token without
        // failing a second time.
        if (t.type == Token::Error)
            fail(t.text, t.position);
    }

    bool isKeyword(const char *word) const
    {
        // Keywords are ordinary Name tokens compared without case, so AND, And and and all work.
        return m_tok.type == Token::Name && m_tok.text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
    }

    NodePtr makeBinary(const QString &op, NodePtr a, NodePtr b, int position)
    {
        // A null operand means a failure has already been recorded, so the null is just passed up.
        if (!a || !b)
            return nullptr;
        auto n = std::make_unique<Node>();
        n->kind = Node::Kind::Binary;
        n->name = op;
        n->position = position;
        n->args.push_back(std::move(a));
        n->args.push_back(std::move(b));
        return n;
    }

    NodePtr makeUnary(const QString &op, NodePtr a, int position)
    {
        if (!a)
            return nullptr;
        auto n = std::make_unique<Node>();
        n->kind = Node::Kind::Unary;
        n->name = op;
        n->position = position;
        n->args.push_back(std::move(a));
        return n;
    }

    // Nesting deeper than any template needs would only exhaust the stack.
    bool tooDeep()
    {
        // Only parseOr, parseNot and parseUnary count depth, which covers every recursive path:
        // parentheses and call arguments go through parseOr, while "not" and the sign recurse into
        // themselves.
        if (m_depth < 200)
            return false;
        fail(QStringLiteral("表达式嵌套过深"), m_tok.position);
        return true;
    }

    struct Nesting {
        // The destructor decrements the depth again on every return path, including early null
        // returns.
        explicit Nesting(int &depth) : m_depth(depth) { ++m_depth; }
        ~Nesting() { --m_depth; }
        int &m_depth;
    };

    NodePtr parseOr()
    {
        const Nesting nesting(m_depth);
        if (tooDeep())
            return nullptr;
        NodePtr left = parseAnd();
        // Looping rather than recursing makes each binary level left-associative: a or b or c
        // becomes (a or b) or c.
        while (left && isKeyword("or")) {
            const int at = m_tok.position;
            advance();
            left = makeBinary(QStringLiteral("or"), std::move(left), parseAnd(), at);
        }
        return left;
    }

    NodePtr parseAnd()
    {
        NodePtr left = parseNot();
        while (left && isKeyword("and")) {
            const int at = m_tok.position;
            advance();
            left = makeBinary(QStringLiteral("and"), std::move(left), parseNot(), at);
        }
        return left;
    }

    NodePtr parseNot()
    {
        const Nesting nesting(m_depth);
        if (tooDeep())
            return nullptr;
        if (isKeyword("not")) {
            const int at = m_tok.position;
            advance();
            return makeUnary(QStringLiteral("not"), parseNot(), at);
        }
        return parseComparison();
    }

    NodePtr parseComparison()
    {
        NodePtr left = parseConcat();
        static const QStringList ops = { QStringLiteral("="), QStringLiteral("<>"), QStringLiteral("<"),
                                         QStringLiteral("<="), QStringLiteral(">"), QStringLiteral(">=") };
        // Comparisons also chain from the left, so 1 < 2 < 3 is (1 < 2) < 3, which compares true,
        // as 1, with 3.
        while (left && m_tok.type == Token::Op && ops.contains(m_tok.text)) {
            const QString op = m_tok.text;
            const int at = m_tok.position;
            advance();
            left = makeBinary(op, std::move(left), parseConcat(), at);
        }
        return left;
    }

    NodePtr parseConcat()
    {
        NodePtr left = parseAdditive();
        // & binds looser than + and -, so 'a' & 1 + 2 joins a with 3.
        while (left && m_tok.type == Token::Op && m_tok.text == QLatin1String("&")) {
            const int at = m_tok.position;
            advance();
            left = makeBinary(QStringLiteral("&"), std::move(left), parseAdditive(), at);
        }
        return left;
    }

    NodePtr parseAdditive()
    {
        NodePtr left = parseMultiplicative();
        while (left && m_tok.type == Token::Op
               && (m_tok.text == QLatin1String("+") || m_tok.text == QLatin1String("-"))) {
            const QString op = m_tok.text;
            const int at = m_tok.position;
            advance();
            left = makeBinary(op, std::move(left), parseMultiplicative(), at);
        }
        return left;
    }

    NodePtr parseMultiplicative()
    {
        NodePtr left = parseUnary();
        // mod arrives either as the operator token made from "%" or as the keyword; toLower turns
        // MOD into the stored spelling.
        while (left && ((m_tok.type == Token::Op && (m_tok.text == QLatin1String("*") || m_tok.text == QLatin1String("/")
                                                     || m_tok.text == QLatin1String("mod")))
                        || isKeyword("mod"))) {
            const QString op = m_tok.text.toLower();
            const int at = m_tok.position;
            advance();
            left = makeBinary(op, std::move(left), parseUnary(), at);
        }
        return left;
    }

    NodePtr parseUnary()
    {
        const Nesting nesting(m_depth);
        if (tooDeep())
            return nullptr;
        // A unary plus is dropped and its operand returned as it is; a minus becomes a Unary node.
        // Signs bind tighter than *, so -2 * 3 is (-2) * 3, and --3 nests two minus nodes.
        if (m_tok.type == Token::Op && (m_tok.text == QLatin1String("-") || m_tok.text == QLatin1String("+"))) {
            const QString op = m_tok.text;
            const int at = m_tok.position;
            advance();
            NodePtr operand = parseUnary();
            return op == QLatin1String("+") ? std::move(operand) : makeUnary(op, std::move(operand), at);
        }
        return parsePrimary();
    }

    NodePtr literal(const QVariant &value)
    {
        auto n = std::make_unique<Node>();
        n->kind = Node::Kind::Literal;
        n->value = value;
        // The node takes the position of the token being consumed, which advance then replaces.
        n->position = m_tok.position;
        advance();
        return n;
    }

    NodePtr parsePrimary()
    {
        switch (m_tok.type) {
        case Token::Number:
        case Token::String:
        case Token::Date:
            return literal(m_tok.value);
        case Token::LParen: {
            const int at = m_tok.position;
            advance();
            NodePtr inner = parseOr();
            if (!inner)
                return nullptr;
            if (m_tok.type != Token::RParen) {
                // The message reports the opening parenthesis as a 1-based character number, while
                // the error position stays 0-based.
                fail(QStringLiteral("缺少“)”，与第%1个字符的“(”配对").arg(at + 1), m_tok.position);
                return nullptr;
            }
            advance();
            return inner;
        }
        case Token::Name:
            break;
        case Token::End:
            fail(QStringLiteral("表达式不完整"), m_tok.position);
            return nullptr;
        case Token::Error:
            return nullptr;
        default:
            fail(QStringLiteral("此处不应有“%1”").arg(m_tok.text), m_tok.position);
            return nullptr;
        }
        const Token name = m_tok;
        // Bracketed names are never keywords or calls: [true] is a field, and in [SUM](x) the name
        // stands alone and the "(" fails as unexpected content.
        const bool bracketed = m_src.at(name.position) == QLatin1Char('[');
        if (!bracketed) {
            if (isKeyword("true"))
                return literal(true);
            if (isKeyword("false"))
                return literal(false);
            if (isKeyword("null"))
                return literal(QVariant());
        }
        advance();
        if (bracketed || m_tok.type != Token::LParen) {
            auto n = std::make_unique<Node>();
            n->kind = Node::Kind::Name;
            n->name = name.text;
            n->position = name.position;
            return n;
        }
        return parseCall(name);
    }

    NodePtr parseCall(const Token &name)
    {
        // The lookup ignores case, and the node stores the table's spelling, so evaluation can
        // compare names exactly.
        const ReportExprParser::Function *f = ReportExprParser::function(name.text);
        if (!f) {
            fail(QStringLiteral("没有函数“%1”").arg(name.text), name.position);
            return nullptr;
        }
        auto n = std::make_unique<Node>();
        n->kind = f->aggregate ? Node::Kind::Aggregate : Node::Kind::Call;
        n->name = f->name;
        n->position = name.position;
        advance();   // the "("
        // An empty argument list gives zero arguments, which is then checked against minArgs;
        // COUNT() passes because its minimum is 0.
        if (m_tok.type != Token::RParen) {
            for (;;) {
                NodePtr arg = parseOr();
                if (!arg)
                    return nullptr;
                n->args.push_back(std::move(arg));
                if (m_tok.type == Token::Comma) {
                    advance();
                    continue;
                }
                break;
            }
        }
        if (m_tok.type != Token::RParen) {
            fail(m_tok.type == Token::End ? QStringLiteral("函数 %1 缺少“)”").arg(f->name)
                                          : QStringLiteral("此处不应有“%1”").arg(m_tok.text),
                 m_tok.position);
            return nullptr;
        }
        const int count = int(n->args.size());
        if (count < f->minArgs || count > f->maxArgs) {
            fail(QStringLiteral("函数 %1 的参数应为：%1(%2)").arg(f->name, f->arguments), name.position);
            return nullptr;
        }
        // With its scope as a literal from the list, SUM([amount], 'page') parses, while a scope
        // given as a field name or an expression is refused.
        if (f->aggregate && count == 2) {
            // The scope must be known before the rows are read.
            const Node &scope = *n->args[1];
            if (scope.kind != Node::Kind::Literal || !scopeNames().contains(scope.value.toString())) {
                fail(QStringLiteral("合计范围应为“%1”之一").arg(scopeNames().mid(0, 4).join(QStringLiteral("”“"))),
                     scope.position);
                return nullptr;
            }
        }
        // The closing parenthesis is consumed only after every check has passed.
        advance();
        return n;
    }

    const QString m_src;
    qsizetype m_pos = 0;
    Token m_tok;
    QString m_error;
    int m_errorPos = 0;
    int m_depth = 0;
};

// --- evaluation ---

bool isNumberType(const QVariant &v)
{
    // Bool counts as a number, so true + 1 is 2 and true compares as 1.
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Bool:
        return true;
    default:
        return false;
    }
}

bool isIntegerType(const QVariant &v)
{
    return isNumberType(v) && v.typeId() != QMetaType::Double && v.typeId() != QMetaType::Float;
}

bool isDateType(const QVariant &v)
{
    return v.typeId() == QMetaType::QDate || v.typeId() == QMetaType::QDateTime;
}

QString text(const QVariant &v)
{
    // An empty format asks formatValue for the value's default text.
    return ReportExpression::formatValue(v, QString());
}

QVariant number(double d)
{
    // Infinite and NaN results become null, so a floating result that overflows to infinity shows
    // as empty.
    if (!std::isfinite(d))
        return {};
    return d;
}

QVariant arithmetic(const QString &op, const QVariant &a, const QVariant &b)
{
    using ReportExprEval::isNull;
    // A null operand makes any arithmetic result null.
    if (isNull(a) || isNull(b))
        return {};
    // Dates: a date plus or minus days, and the days between two dates.
    const QDate da = isDateType(a) ? ReportExprEval::toDate(a) : QDate();
    const QDate db = isDateType(b) ? ReportExprEval::toDate(b) : QDate();
    double x = 0, y = 0;
    const bool nx = ReportExprEval::toNumber(a, &x);
    const bool ny = ReportExprEval::toNumber(b, &y);
    // Two dates give only a difference, in whole days from b to a; adding two dates gives null.
    if (da.isValid() && db.isValid())
        return op == QLatin1String("-") ? QVariant(qlonglong(db.daysTo(da))) : QVariant();
    if (da.isValid() && ny && (op == QLatin1String("+") || op == QLatin1String("-")))
        return da.addDays(qlonglong(op == QLatin1String("+") ? y : -y));
    if (db.isValid() && nx && op == QLatin1String("+"))
        return db.addDays(qlonglong(x));
    if (!nx || !ny)
        return {};
    // Whole numbers stay whole unless they overflow, which goes on in floating point.
    const bool ints = isIntegerType(a) && isIntegerType(b);
    // i and j are used only when both sides are integer types; otherwise the double values decide,
    // so "3" - "1", two texts, is the double 2.
    const qlonglong i = a.toLongLong();
    const qlonglong j = b.toLongLong();
    qlonglong r = 0;
    if (op == QLatin1String("+"))
        return ints && !__builtin_add_overflow(i, j, &r) ? QVariant(r) : number(x + y);
    if (op == QLatin1String("-"))
        return ints && !__builtin_sub_overflow(i, j, &r) ? QVariant(r) : number(x - y);
    if (op == QLatin1String("*"))
        return ints && !__builtin_mul_overflow(i, j, &r) ? QVariant(r) : number(x * y);
    // A zero divisor makes both / and mod null; / always divides in floating point, so 7 / 2 is
    // 3.5.
    if (y == 0)
        return {};
    if (op == QLatin1String("/"))
        return number(x / y);
    if (ints)
        return j == -1 ? qlonglong(0) : i % j;   // LLONG_MIN % -1 traps
    return number(std::fmod(x, y));
}

int compare(const QVariant &a, const QVariant &b)
{
    using namespace ReportExprEval;
    double x = 0, y = 0;
    if (!isNull(a) && !isNull(b)) {
        // Numbers are compared as numbers when either side is a number type and both convert, so
        // 10 is greater than the text "9", where text order would put it first.
        if ((isNumberType(a) || isNumberType(b)) && toNumber(a, &x) && toNumber(b, &y))
            return x < y ? -1 : x > y ? 1 : 0;
        // Dates are compared as dates when either side is a date and both read as one; everything
        // else, nulls included, falls through to the case-sensitive text comparison.
        if (isDateType(a) || isDateType(b)) {
            const QDate da = toDate(a);
            const QDate db = toDate(b);
            if (da.isValid() && db.isValid())
                return da < db ? -1 : da > db ? 1 : 0;
        }
    }
    const int c = text(a).compare(text(b));
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

QVariant callFunction(const Node &node, const ReportExprContext &ctx)
{
    using namespace ReportExprEval;
    const QString &f = node.name;
    if (f == QLatin1String("IF"))
        return evaluate(*node.args[isTrue(evaluate(*node.args[0], ctx)) ? 1 : 2], ctx);
    QVariantList v;
    for (const auto &a : node.args)
        v.append(evaluate(*a, ctx));
    const auto intArg = [&](int i, int fallback) {
        double d = 0;
        // The argument is clamped to ±1e9 before the int conversion; a missing or non-numeric
        // argument gives the fallback.
        return i < v.size() && toNumber(v.at(i), &d) ? int(qBound(-1e9, d, 1e9)) : fallback;
    };
    if (f == QLatin1String("FORMAT"))
        return ReportExpression::formatValue(v.at(0), text(v.at(1)));
    if (f == QLatin1String("LEFT"))
        return text(v.at(0)).left(qMax(0, intArg(1, 0)));
    if (f == QLatin1String("RIGHT"))
        return text(v.at(0)).right(qMax(0, intArg(1, 0)));
    if (f == QLatin1String("MID")) {
        const QString s = text(v.at(0));
        // The start position is 1-based and below 1 counts as 1: MID('abcdef', 2, 3) starts at
        // index 1 and gives bcd; a start past the end gives empty text, and a missing count takes
        // the rest.
        const int start = qMax(1, intArg(1, 1)) - 1;
        return start >= s.size() ? QString() : s.mid(start, v.size() > 2 ? qMax(0, intArg(2, 0)) : -1);
    }
    if (f == QLatin1String("LEN"))
        return qlonglong(text(v.at(0)).size());
    if (f == QLatin1String("TRIM"))
        return text(v.at(0)).trimmed();
    if (f == QLatin1String("UPPER"))
        return text(v.at(0)).toUpper();
    if (f == QLatin1String("LOWER"))
        return text(v.at(0)).toLower();
    if (f == QLatin1String("YEAR") || f == QLatin1String("MONTH") || f == QLatin1String("DAY")) {
        const QDate d = toDate(v.at(0));
        // A value that does not read as a date gives null.
        if (!d.isValid())
            return {};
        return qlonglong(f == QLatin1String("YEAR") ? d.year() : f == QLatin1String("MONTH") ? d.month() : d.day());
    }
    if (f == QLatin1String("AGE")) {
        const QDate from = toDate(v.at(0));
        // With one argument, the end is the context's value for ReportExpression::DateName, and
        // today only when that is not a valid date; with two, an invalid end gives null.
        QDate to = v.size() > 1 ? toDate(v.at(1)) : toDate(ctx.value(ReportExpression::DateName));
        if (v.size() == 1 && !to.isValid())
            to = QDate::currentDate();
        if (!from.isValid() || !to.isValid())
            return {};
        int years = to.year() - from.year();
        // A year is counted only once the birthday has passed: from the 20th of a month to the
        // 19th of the same month ten years later gives 9.
        if (to.month() < from.month() || (to.month() == from.month() && to.day() < from.day()))
            --years;
        return qlonglong(years);
    }
    if (f == QLatin1String("STR")) {
        double d = 0;
        if (!toNumber(v.at(0), &d))
            return text(v.at(0));
        // The number of decimals is clamped to 0–15; without it, integer types print whole and
        // other numbers use the default formatting.
        if (v.size() > 1)
            return QString::number(d, 'f', qBound(0, intArg(1, 0), 15));
        return isIntegerType(v.at(0)) ? QString::number(v.at(0).toLongLong()) : text(d);
    }
    if (f == QLatin1String("VAL")) {
        // The number the text begins with, as BASIC's VAL: "12.5元" -> 12.5, "元" -> 0.
        if (isNumberType(v.at(0)))
            return v.at(0);
        // Leading spaces and a sign are allowed, but an exponent is not matched, so "1e3" gives 1.
        static const QRegularExpression lead(QStringLiteral("^\\s*[-+]?(\\d+\\.?\\d*|\\.\\d+)"));
        const QRegularExpressionMatch m = lead.match(text(v.at(0)));
        return m.hasMatch() ? m.captured(0).trimmed().toDouble() : 0.0;
    }
    if (f == QLatin1String("CHINESEMONEY")) {
        double d = 0;
        // A value that is not a number gives null rather than an amount for zero.
        return toNumber(v.at(0), &d) ? QVariant(ChineseMoney(d)) : QVariant();
    }
    // A Call node whose name is not handled above evaluates to null.
    return {};
}

} // namespace

const QList<ReportExprParser::Function> &ReportExprParser::functions()
{
    // Each entry gives the name, the argument hint shown in the arity error, a description, the
    // minimum and maximum argument counts, and, for the five totals, the aggregate flag.
    static const QList<Function> list = {
        { QStringLiteral("IF"), QStringLiteral("条件, 成立时的值, 不成立时的值"), QStringLiteral("按条件取两个值之一"), 3, 3 },
        { QStringLiteral("FORMAT"), QStringLiteral("值, '格式'"), QStringLiteral("按格式显示数值或日期，如 '#,##0.00'、'yyyy年MM月dd日'"), 2, 2 },
        { QStringLiteral("LEFT"), QStringLiteral("文本, 字数"), QStringLiteral("左边的几个字"), 2, 2 },
        { QStringLiteral("RIGHT"), QStringLiteral("文本, 字数"), QStringLiteral("右边的几个字"), 2, 2 },
        { QStringLiteral("MID"), QStringLiteral("文本, 起始位置, 字数"), QStringLiteral("从第几个字起的几个字（字数可省略）"), 2, 3 },
        { QStringLiteral("LEN"), QStringLiteral("文本"), QStringLiteral("字数"), 1, 1 },
        { QStringLiteral("TRIM"), QStringLiteral("文本"), QStringLiteral("去掉首尾空格"), 1, 1 },
        { QStringLiteral("UPPER"), QStringLiteral("文本"), QStringLiteral("字母变大写"), 1, 1 },
        { QStringLiteral("LOWER"), QStringLiteral("文本"), QStringLiteral("字母变小写"), 1, 1 },
        { QStringLiteral("YEAR"), QStringLiteral("日期"), QStringLiteral("年份"), 1, 1 },
        { QStringLiteral("MONTH"), QStringLiteral("日期"), QStringLiteral("月份"), 1, 1 },
        { QStringLiteral("DAY"), QStringLiteral("日期"), QStringLiteral("日"), 1, 1 },
        { QStringLiteral("AGE"), QStringLiteral("起始日期, 截止日期"), QStringLiteral("两个日期间的整年数（截止日期省略时为打印日期）"), 1, 2 },
        { QStringLiteral("STR"), QStringLiteral("数值, 小数位数"), QStringLiteral("数值变文本（小数位数可省略）"), 1, 2 },
        { QStringLiteral("VAL"), QStringLiteral("文本"), QStringLiteral("文本开头的数值"), 1, 1 },
        { QStringLiteral("CHINESEMONEY"), QStringLiteral("金额"), QStringLiteral("中文大写金额，如 壹佰元整"), 1, 1 },
        { QStringLiteral("SUM"), QStringLiteral("表达式, '范围'"), QStringLiteral("合计；范围可省略，为所在栏目的分组、本页或全部"), 1, 2, true },
        { QStringLiteral("COUNT"), QStringLiteral("表达式, '范围'"), QStringLiteral("行数（表达式省略时数所有行，否则数非空值）"), 0, 2, true },
        { QStringLiteral("AVG"), QStringLiteral("表达式, '范围'"), QStringLiteral("平均值"), 1, 2, true },
        { QStringLiteral("MIN"), QStringLiteral("表达式, '范围'"), QStringLiteral("最小值"), 1, 2, true },
        { QStringLiteral("MAX"), QStringLiteral("表达式, '范围'"), QStringLiteral("最大值"), 1, 2, true },
    };
    return list;
}

const ReportExprParser::Function *ReportExprParser::function(const QString &name)
{
    // The returned pointer points into the static list, so it stays valid for the program's
    // lifetime.
    for (const Function &f : functions()) {
        if (f.name.compare(name, Qt::CaseInsensitive) == 0)
            return &f;
    }
    return nullptr;
}

std::shared_ptr<const ReportExprNode> ReportExprParser::parse(const QString &source, QString *error,
                                                              int *errorPosition)
{
    Parser p(source);
    NodePtr n = p.parseAll();
    if (error)
        *error = p.error();
    if (errorPosition)
        *errorPosition = p.errorPosition();
    // On failure this is a null pointer, the message is non-empty and the position is a 0-based
    // index into source; on success the message is empty.
    return std::shared_ptr<const ReportExprNode>(std::move(n));
}

QVariant ReportExprContext::aggregate(const ReportExprNode *) const
{
    // The base implementation gives null for every total.
    return {};
}

namespace ReportExprEval {

bool isNull(const QVariant &value)
{
    return !value.isValid() || value.isNull();
}

bool toNumber(const QVariant &value, double *out)
{
    // Dates and byte arrays never convert; texts are trimmed first, so " 12 " gives 12; on failure
    // out is left untouched.
    if (isNull(value) || isDateType(value) || value.typeId() == QMetaType::QByteArray)
        return false;
    bool ok = false;
    const double d = value.typeId() == QMetaType::QString ? value.toString().trimmed().toDouble(&ok)
                                                          : value.toDouble(&ok);
    if (ok)
        *out = d;
    return ok;
}

QDate toDate(const QVariant &value)
{
    if (value.typeId() == QMetaType::QDate)
        return value.toDate();
    if (value.typeId() == QMetaType::QDateTime)
        return value.toDateTime().date();
    if (value.typeId() == QMetaType::QString) {
        const QString s = value.toString().trimmed();
        const QDate d = QDate::fromString(s.left(10), Qt::ISODate);
        // Only the first ten characters are read as an ISO date, and an eleventh character, if
        // any, must not be a digit, so a date followed by a space or "T" and a time passes while a
        // longer run of digits does not; numbers give an invalid date.
        return s.size() == 10 || (s.size() > 10 && !s.at(10).isDigit()) ? d : QDate();
    }
    return {};
}

bool isTrue(const QVariant &value)
{
    if (isNull(value))
        return false;
    if (value.typeId() == QMetaType::Bool)
        return value.toBool();
    if (isNumberType(value))
        return value.toDouble() != 0;
    if (isDateType(value))
        return toDate(value).isValid();
    const QString s = text(value).trimmed();
    // Text is false only when empty, "0" or "false" in any case, so "no" counts as true.
    return !s.isEmpty() && s != QLatin1String("0") && s.compare(QLatin1String("false"), Qt::CaseInsensitive) != 0;
}

QVariant evaluate(const ReportExprNode &node, const ReportExprContext &ctx)
{
    switch (node.kind) {
    case ReportExprNode::Kind::Literal:
        return node.value;
    case ReportExprNode::Kind::Name:
        return ctx.value(node.name);
    case ReportExprNode::Kind::Aggregate:
        return ctx.aggregate(&node);
    case ReportExprNode::Kind::Call:
        return callFunction(node, ctx);
    case ReportExprNode::Kind::Unary: {
        const QVariant a = evaluate(*node.args[0], ctx);
        if (node.name == QLatin1String("not"))
            return !isTrue(a);
        // Minus is worked out as 0 - a, so integers stay whole, a null stays null and a negated
        // date gives null.
        return arithmetic(QStringLiteral("-"), qlonglong(0), a);
    }
    case ReportExprNode::Kind::Binary:
        break;
    }
    const QString &op = node.name;
    if (op == QLatin1String("and"))
        return isTrue(evaluate(*node.args[0], ctx)) && isTrue(evaluate(*node.args[1], ctx));
    if (op == QLatin1String("or"))
        return isTrue(evaluate(*node.args[0], ctx)) || isTrue(evaluate(*node.args[1], ctx));
    const QVariant a = evaluate(*node.args[0], ctx);
    const QVariant b = evaluate(*node.args[1], ctx);
    if (op == QLatin1String("&"))
        return text(a) + text(b);
    if (op == QLatin1String("+")) {
        // Numbers and dates add; anything else joins as text.
        double x = 0, y = 0;
        // + adds when both sides are numbers, dates or nulls, or when both convert and at least
        // one is a number type: 1 + "2" is 3, but "1" + "2" is 12, and "a" + null joins as text.
        const bool numeric = (isNumberType(a) || isDateType(a) || isNull(a))
                          && (isNumberType(b) || isDateType(b) || isNull(b));
        if (numeric || (toNumber(a, &x) && toNumber(b, &y) && (isNumberType(a) || isNumberType(b))))
            return arithmetic(op, a, b);
        return text(a) + text(b);
    }
    if (op == QLatin1String("-") || op == QLatin1String("*") || op == QLatin1String("/") || op == QLatin1String("mod"))
        return arithmetic(op, a, b);
    // Only the comparisons remain at this point, so the last return covers ">=".
    const int c = compare(a, b);
    if (op == QLatin1String("="))
        return c == 0;
    if (op == QLatin1String("<>"))
        return c != 0;
    if (op == QLatin1String("<"))
        return c < 0;
    if (op == QLatin1String("<="))
        return c <= 0;
    if (op == QLatin1String(">"))
        return c > 0;
    return c >= 0;
}

void collectNames(const ReportExprNode &node, QStringList *names)
{
    // Names are collected pre-order with duplicates kept, including those inside the arguments of
    // totals and calls.
    if (node.kind == ReportExprNode::Kind::Name)
        names->append(node.name);
    for (const auto &a : node.args)
        collectNames(*a, names);
}

void collectAggregates(const ReportExprNode &node, std::vector<const ReportExprNode *> *out)
{
    // Totals nested inside another total's arguments are collected too; the pointers stay valid
    // only as long as the tree.
    if (node.kind == ReportExprNode::Kind::Aggregate)
        out->push_back(&node);
    for (const auto &a : node.args)
        collectAggregates(*a, out);
}

} // namespace ReportExprEval
