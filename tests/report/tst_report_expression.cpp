/*
 * Table-driven tests of ReportExpression: evaluates runs each text through evaluate with row as
 * the name lookup, and compares the printed result. Parse errors are checked with check against a
 * KnownFields set that knows only link L's Name and Pay; conditions compile a condition and test
 * holds against a context backed by the same row. Bracketed parts of a text are evaluated and the
 * rest prints as it stands.
 */
#include "report_expr_parser.h"
#include "report_expression.h"

#include <QDate>
#include <QtTest>

// Expressions as a table: each text is evaluated against one row of fields and the report's
// variables, and printed as a text object would print it.
class TstReportExpression : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void evaluates_data();
    void evaluates();
    void parseErrorsGiveTheirPosition_data();
    void parseErrorsGiveTheirPosition();
    void conditions_data();
    void conditions();
};

namespace {

// A name missing from the table gives an invalid QVariant, which the unknown name row expects to
// print as nothing.
QVariant row(const QString &name)
{
    // Static, so the table is built once and shared by every row of every test.
    static const QHash<QString, QVariant> values = {
        { QStringLiteral("L.Name"), QStringLiteral("  张三  ") },
        { QStringLiteral("L.Code"), QStringLiteral("ab12") },
        { QStringLiteral("L.Pay"), 1234.5 },
        { QStringLiteral("L.Count"), 7 },
        { QStringLiteral("L.Zero"), 0 },
        { QStringLiteral("L.Born"), QDate(1980, 3, 7) },
        { QStringLiteral("L.BornText"), QStringLiteral("1980-03-08") },
        { QStringLiteral("L.Null"), QVariant() },
        { QStringLiteral("L.NullText"), QVariant(QMetaType(QMetaType::QString)) },
        { QStringLiteral("L.Digits"), QStringLiteral("12.5元") },
        { QStringLiteral("L.2nd"), QStringLiteral("二") },
        { QStringLiteral("dwmc"), QStringLiteral("总公司") },
        { QStringLiteral("日期"), QDate(2024, 3, 7) },
    };
    return values.value(name);
}

} // namespace

void TstReportExpression::evaluates_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    // Operators and precedence
    QTest::newRow("precedence") << "[1 + 2 * 3]" << "7";
    QTest::newRow("parentheses") << "[(1 + 2) * 3]" << "9";
    QTest::newRow("unary minus") << "[-2 * -3 - -1]" << "7";
    // Dividing whole numbers does not truncate: 7 / 2 gives 3.5, not 3.
    QTest::newRow("division is exact") << "[7 / 2]" << "3.5";
    QTest::newRow("mod") << "[7 mod 3]/[7 % 4]" << "1/3";
    // & binds tighter than =, so 'a' & 'b' is joined first and then compared.
    QTest::newRow("comparison over concatenation") << "['a' & 'b' = 'ab']" << "true";
    QTest::newRow("and before or") << "[1 = 1 or 1 = 2 and 1 = 2]" << "true";
    QTest::newRow("not") << "[not 1 > 2]" << "true";
    QTest::newRow("text comparison") << "['甲' <> '乙']" << "true";
    QTest::newRow("number compares as number") << "[L.Count > 10]" << "false";
    QTest::newRow("date literal compares") << "[L.Born < #1980-03-08#]" << "true";
    // ISO date text compares as a date: 1980-03-08 is later than 1980-03-07.
    QTest::newRow("date and iso text compare") << "[L.BornText > L.Born]" << "true";
    // Types
    QTest::newRow("plus joins text") << "[L.Code + '-' + L.Count]" << "ab12-7";
    QTest::newRow("ampersand joins numbers") << "[1 & 2]" << "12";
    // Text that reads as a number adds: '10' + 5 gives 15.
    QTest::newRow("number text plus number adds") << "['10' + 5]" << "15";
    // 1980-03-07 plus 30 days: 24 days reach March 31, 6 more reach April 6.
    QTest::newRow("date plus days") << "[L.Born + 30]" << "1980-04-06";
    // 44 years of 365 days plus 11 leap days (1984 to 2024) gives 16071.
    QTest::newRow("days between dates") << "[#2024-03-07# - L.Born]" << "16071";
    QTest::newRow("quote doubled in text") << "['it''s']" << "it's";
    QTest::newRow("double quotes") << "[\"a]b\"]" << "a]b";
    // A doubled opening bracket prints one bracket and starts no expression, so the rest prints as
    // it stands.
    QTest::newRow("bracketed name inside") << "[[L.Pay] * 2]x" << "[L.Pay] * 2]x";
    QTest::newRow("nested bracketed name") << "[IF([L.Count] > 5, 'many', 'few')]" << "many";
    QTest::newRow("variable name") << "[dwmc]" << "总公司";
    QTest::newRow("field name starting with a digit") << "[L.2nd & L.Count]" << "二7";
    // NULLs, wrong types, division by zero: never a crash, an empty value
    QTest::newRow("null in arithmetic") << "<[L.Null + 1]>" << "<>";
    QTest::newRow("null joins as empty") << "<[L.Null & 'x']>" << "<x>";
    QTest::newRow("null equals empty") << "[L.Null = '']/[L.NullText = '']" << "true/true";
    QTest::newRow("division by zero") << "<[1 / L.Zero]><[1 mod 0]>" << "<><>";
    QTest::newRow("text times number") << "<[L.Code * 2]>" << "<>";
    // The largest whole number plus 1 does not wrap negative, and the smallest mod -1 yields 0.
    QTest::newRow("whole number overflow") << "[9223372036854775807 + 1 > 0]/[(0 - 9223372036854775807 - 1) mod -1]"
                                           << "true/0";
    QTest::newRow("year of a text") << "<[YEAR('x')]>" << "<>";
    QTest::newRow("unknown name") << "<[nothing]>" << "<>";
    // Functions
    QTest::newRow("IF") << "[IF(L.Pay > 1000, '高', '低')]" << "高";
    // The untaken branch is not evaluated, so its division by zero has no effect.
    QTest::newRow("IF only evaluates its branch") << "[IF(true, 1, 1 / 0)]" << "1";
    QTest::newRow("FORMAT number") << "[FORMAT(L.Pay, '#,##0.00')]" << "1,234.50";
    QTest::newRow("FORMAT date") << "[FORMAT(L.Born, 'yyyy年MM月dd日')]" << "1980年03月07日";
    QTest::newRow("LEFT RIGHT MID") << "[LEFT(L.Code, 2)]|[RIGHT(L.Code, 2)]|[MID(L.Code, 2, 2)]|[MID(L.Code, 3)]"
                                    << "ab|12|b1|12";
    QTest::newRow("MID past the end") << "<[MID('ab', 5, 2)]>" << "<>";
    // LEN counts the two spaces on each side: 2 + 2 + 2 = 6.
    QTest::newRow("LEN TRIM UPPER") << "[LEN(L.Name)]|[TRIM(L.Name)]|[UPPER(L.Code)]" << "6|张三|AB12";
    QTest::newRow("YEAR MONTH DAY") << "[YEAR(L.Born)]-[MONTH(L.BornText)]-[DAY(L.Born)]" << "1980-3-7";
    QTest::newRow("AGE to print date") << "[AGE(L.Born)]|[AGE(L.BornText)]" << "44|43";
    // 2000-02-29 to 2001-02-28 falls short of a whole year, so the age is 0.
    QTest::newRow("AGE between two dates") << "[AGE(#2000-02-29#, #2001-02-28#)]" << "0";
    // VAL reads the leading number of 12.5元, giving 25 when doubled, and 0 when there is none.
    QTest::newRow("STR and VAL") << "[STR(L.Count) & '人']|[STR(L.Pay, 2)]|[VAL(L.Digits) * 2]|[VAL('元')]"
                                 << "7人|1234.50|25|0";
    QTest::newRow("CHINESEMONEY") << "[CHINESEMONEY(L.Pay)]" << "壹仟贰佰叁拾肆元伍角";
    QTest::newRow("function names ignore case") << "[upper('a') & Left('bc', 1)]" << "Ab";
    // Errors print as their text, marked, and the rest of the text still prints
    QTest::newRow("parse error marked") << "a[1 +]b[2]" << "a※[1 +]b2";
    QTest::newRow("unknown function marked") << "[NOPE(1)]" << "※[NOPE(1)]";
}

void TstReportExpression::evaluates()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(ReportExpression::evaluate(text, row, QString()), expected);
}

void TstReportExpression::parseErrorsGiveTheirPosition_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("message");
    // Positions are zero-based offsets into the whole text: in 共[COUNT() +]人 offset 11 is the
    // closing bracket where an operand is missing.
    QTest::newRow("missing operand") << "共[COUNT() +]人" << 11 << "表达式不完整";
    // The closing bracket at offset 7 is reported, naming the open parenthesis at offset 1.
    QTest::newRow("unclosed parenthesis") << "[(1 + 2]" << 7 << "缺少“)”，与第1个字符的“(”配对";
    QTest::newRow("unknown function") << "ab[x + FOO(1)]" << 7 << "没有函数“FOO”";
    QTest::newRow("wrong argument count") << "[LEFT('a')]" << 1 << "函数 LEFT 的参数应为：LEFT(文本, 字数)";
    QTest::newRow("unclosed text") << "[1 & 'abc]" << 5 << "文本缺少结束的引号";
    QTest::newRow("bad date") << "[#2024-13-01#]" << 1 << "日期应写作 #yyyy-mm-dd#";
    QTest::newRow("stray character") << "[1 $ 2]" << 3 << "不认识的字符“$”";
    QTest::newRow("unknown scope") << "[SUM(L.Pay, '本年')]" << 12 << "合计范围应为“分组”“本页”“累计”“承前页”之一";
    QTest::newRow("two values") << "[1 2]" << 3 << "多余的内容“2”";
    // The error stands at offset 67, the 67th open parenthesis, long before the 100000th.
    QTest::newRow("nested too deep") << QString("[" + QString(100000, '(') + "1]") << 67 << "表达式嵌套过深";
    // A field its link lacks, where the link's fields are known.
    QTest::newRow("unknown field") << "姓名：[L.Nope]" << 4 << "没有字段“L.Nope”";
    QTest::newRow("unknown field in a call") << "[IF(L.Name = '', L.Nope, 1)]" << 17 << "没有字段“L.Nope”";
}

void TstReportExpression::parseErrorsGiveTheirPosition()
{
    QFETCH(QString, text);
    QFETCH(int, position);
    QFETCH(QString, message);
    QString error;
    int at = -1;
    ReportExpression::KnownFields known;
    known.add(QStringLiteral("L"), { QStringLiteral("Name"), QStringLiteral("Pay") });
    QVERIFY(!ReportExpression::check(text, &error, &at, &known));
    QCOMPARE(error, message);
    QCOMPARE(at, position);
    // A doubled bracket is not an error, so this text passes.
    QVERIFY(ReportExpression::check(QStringLiteral("a[1 + 2]b[[c"), &error, &at, &known));
    // Field names ignore case; a link whose fields are not known is not judged.
    QVERIFY(ReportExpression::check(QStringLiteral("[l.pay] [X.Nope] [dwmc]"), &error, &at, &known));
    // The same mistake in a condition, with or without its brackets.
    QVERIFY(!ReportExpression::checkCondition(QStringLiteral("[L.Nope <> '']"), &error, &at, &known));
    QCOMPARE(error, QStringLiteral("没有字段“L.Nope”"));
    QCOMPARE(at, 1);
}

void TstReportExpression::conditions_data()
{
    QTest::addColumn<QString>("condition");
    QTest::addColumn<bool>("holds");
    // An empty condition holds, so a band with none always prints.
    QTest::newRow("empty holds") << "" << true;
    QTest::newRow("bare expression") << "L.Count > 5" << true;
    QTest::newRow("in brackets") << "[L.Count > 5 and L.Null = '']" << true;
    QTest::newRow("filled field") << "[L.Code]" << true;
    QTest::newRow("null field") << "[L.Null]" << false;
    QTest::newRow("zero") << "L.Zero" << false;
    QTest::newRow("text false") << "'false'" << false;
    // A condition that cannot be parsed holds, rather than hiding its band.
    QTest::newRow("error holds") << "[L.Count >]" << true;
}

void TstReportExpression::conditions()
{
    QFETCH(QString, condition);
    QFETCH(bool, holds);
    // Adapts row to the context interface that holds expects.
    struct Row : ReportExprContext {
        QVariant value(const QString &name) const override { return row(name); }
    } context;
    QCOMPARE(ReportExpression::Compiled::condition(condition).holds(context), holds);
}

QTEST_MAIN(TstReportExpression)
#include "tst_report_expression.moc"
