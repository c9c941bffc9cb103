/*
 * Tests filter texts by parsing them with FilterExpression and by applying them to a member
 * DataSet through setFilter. The DataSet is a five-row in-memory list that init rebuilds before
 * every slot. visibleCodes reads the Code column of the visible rows, so each expectation is a
 * comma-joined list of row codes. The slots cover the rows a filter matches, the syntax errors
 * that throw DbError, keeping the previous filter when a new one fails, saving and restoring a
 * DataFilter value, and quoting typed text.
 */
#include "data_set.h"
#include "database.h"
#include "filter_expression.h"

#include <QDate>
#include <QtTest>

// Filter texts as the windows and the grid's filter row write them, over a small list with the
// awkward values: nulls, negatives, quotes, dates, Chinese text.
class TstFilterExpression : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void filterTable_data();
    void filterTable();
    void syntaxErrors_data();
    void syntaxErrors();
    void failedFilterKeepsPrevious();
    void filterIsAValue();
    void quotedLiteralRoundTrip();

private:
    QString visibleCodes();
    DataSet m_set;
};

// QtTest calls init before every slot. Closing the set and clearing its filter keeps one slot's
// filter from leaking into the next. Fields are added only on the first run because m_set lives
// across slots, and each expected list assumes the reopened set holds just these five rows.
void TstFilterExpression::init()
{
    m_set.close();
    m_set.clearFilter();
    if (m_set.fieldCount() == 0) {
        m_set.addField(QStringLiteral("Code"), QMetaType::QString);
        m_set.addField(QStringLiteral("xtbs"), QMetaType::Int);
        m_set.addField(QStringLiteral("RYID"), QMetaType::QString);
        m_set.addField(QStringLiteral("Amount"), QMetaType::Double);
        m_set.addField(QStringLiteral("D"), QMetaType::QDate);
        m_set.addField(QStringLiteral("Name"), QMetaType::QString);
        m_set.addField(QStringLiteral("State"), QMetaType::QString);
    }
    m_set.openInMemory();
    // A default QVariant is the null value. Each row's values follow field order because setValue
    // is called by index. Row d has an empty RYID and row e a null one, so the two can be told
    // apart.
    const QVariant null;
    const QList<QVariantList> rows = {
        {"a", 1, "0001", 10.5, QDate(2020, 1, 15), "O'Brien", QStringLiteral("在职")},
        {"b", 0, "0001", -3, QDate(2021, 6, 1), QStringLiteral("张三"), QStringLiteral("离职")},
        {"c", 1, "0002", 0, null, QStringLiteral("李四"), null},
        {"d", -1, "", null, QDate(2020, 12, 31), "abc%def", QStringLiteral("在职")},
        {"e", 1, null, 100, QDate(2019, 5, 5), "ABCxyz", QStringLiteral("退休")},
    };
    for (const QVariantList &r : rows) {
        m_set.append();
        for (int i = 0; i < r.size(); ++i)
            m_set.setValue(i, r.at(i));
        m_set.post();
    }
}

// Column 0 is Code. The result follows visible row order and is empty when no row passes.
QString TstFilterExpression::visibleCodes()
{
    QStringList codes;
    for (int i = 0; i < m_set.count(); ++i)
        codes << m_set.valueAt(i, 0).toString();
    return codes.join(QLatin1Char(','));
}

void TstFilterExpression::filterTable_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("codes");
    QTest::newRow("rights of one operator") << "xtbs=1 and RYID='0001'" << "a";
    QTest::newRow("number") << "xtbs=1" << "a,c,e";
    QTest::newRow("negative number") << "xtbs=-1" << "d";
    QTest::newRow("less than zero") << "xtbs<0" << "d";
    // Row c's 0 passes, but row d's null Amount fails every comparison, including <> on the row
    // below.
    QTest::newRow("null never compares") << "Amount>=0" << "a,c,e";
    QTest::newRow("decimal bounds") << "Amount > -3.5 and Amount < 10.5" << "b,c";
    QTest::newRow("not equal skips null") << "Amount<>0" << "a,b,e";
    QTest::newRow("empty text is not null") << "RYID=''" << "d";
    // The extra blank after "and" is accepted. No row matches because row d, the only empty RYID,
    // has xtbs -1.
    QTest::newRow("two blanks") << "xtbs=1 and  RYID=''" << "";
    // Row e's null RYID makes RYID='' false, and "not" turns that into true, so e is listed.
    QTest::newRow("not over a null comparison") << "not RYID=''" << "a,b,c,e";
    QTest::newRow("doubled quote") << "Name='O''Brien'" << "a";
    QTest::newRow("quote inside like") << "Name like '%''%'" << "a";
    QTest::newRow("like ignores case") << "Name like 'abc%'" << "d,e";
    QTest::newRow("like one character") << "Name like '_三'" << "b";
    // Matching "abc%def" shows that contains ignores case and treats % as an ordinary character,
    // while "ABCxyz" is left out.
    QTest::newRow("contains takes % literally") << "Name contains 'C%D'" << "d";
    QTest::newRow("not like") << "Name not like 'abc%'" << "a,b,c";
    QTest::newRow("Chinese text") << "State='在职'" << "a,d";
    // The text is compared as a date. Row c's null date is excluded.
    QTest::newRow("date against text") << "D >= '2020-06-01'" << "b,d";
    QTest::newRow("date range") << "D > '2020-01-14' and D < '2020-01-16'" << "a";
    QTest::newRow("date like") << "D like '2020%'" << "a,d";
    QTest::newRow("parentheses and not") << "(xtbs=1 or xtbs=0) and not (State='离职' or State='退休')" << "a,c";
    // Read as (State='在职') or (Code='c' and xtbs=1), which gives a and d plus c.
    QTest::newRow("and binds tighter than or") << "State='在职' or Code='c' and xtbs=1" << "a,c,d";
    QTest::newRow("keywords and names ignore case") << "XTBS = 1 AND ryid = '0002'" << "c";
    QTest::newRow("literal on the left") << "1=xtbs and Code<>'e'" << "a,c";
    QTest::newRow("number against numeric text") << "Amount = '10.5'" << "a";
    QTest::newRow("nested parentheses") << "((xtbs=1))" << "a,c,e";
    QTest::newRow("!= operator") << "Code!='a' and xtbs>=1" << "c,e";
    // "<abc" typed into the filter cell of a number column.
    QTest::newRow("number below a word") << "Amount < 'abc'" << "";
    QTest::newRow("number above a word") << "xtbs > 'abc'" << "";
    QTest::newRow("number unlike a word") << "xtbs <> 'abc'" << "";
    QTest::newRow("word on the left") << "'abc' > Amount" << "";
    QTest::newRow("number against a date") << "Amount < D" << "";
}

void TstFilterExpression::filterTable()
{
    QFETCH(QString, filter);
    QFETCH(QString, codes);
    m_set.setFilter(filter);
    QCOMPARE(visibleCodes(), codes);
    // filter().text() returns the text exactly as given, with the same blanks and case.
    QCOMPARE(m_set.filter().text(), filter);
}

// Each text must make the FilterExpression constructor throw DbError, so no DataSet is involved.
// Like needs a quoted text on its right side.
void TstFilterExpression::syntaxErrors_data()
{
    QTest::addColumn<QString>("filter");
    QTest::newRow("missing value") << "xtbs=";
    QTest::newRow("dangling and") << "xtbs=1 and";
    QTest::newRow("open parenthesis") << "(xtbs=1";
    QTest::newRow("extra parenthesis") << "xtbs=1)";
    QTest::newRow("open quote") << "Name='abc";
    QTest::newRow("double equals") << "xtbs==1";
    QTest::newRow("no operator") << "xtbs 1";
    QTest::newRow("keyword as operand") << "xtbs=and";
    QTest::newRow("like without text") << "Name like xtbs";
    QTest::newRow("stray character") << "xtbs=1 ; drop table";
}

void TstFilterExpression::syntaxErrors()
{
    QFETCH(QString, filter);
    QVERIFY_THROWS_EXCEPTION(DbError, FilterExpression{filter});
}

// The unknown field is reported when setFilter is called. The previous expression and its rows
// stay in effect.
void TstFilterExpression::failedFilterKeepsPrevious()
{
    // A field the list does not have is refused, not silently matched; the filter stays.
    m_set.setFilter(QStringLiteral("xtbs=1"));
    QVERIFY_THROWS_EXCEPTION(DbError, m_set.setFilter(QStringLiteral("Nope=1")));
    QCOMPARE(m_set.filter().text(), QStringLiteral("xtbs=1"));
    QCOMPARE(visibleCodes(), QStringLiteral("a,c,e"));
}

void TstFilterExpression::filterIsAValue()
{
    // A lambda can serve as a filter. Row a (10.5) and row e (100) pass, while row c's 0 and row
    // d's null give 0 and fail. Restoring the saved value brings back the same rows.
    m_set.setFilter(DataFilter([](const DataRow &r) { return r.value(QStringLiteral("Amount")).toDouble() > 5; }));
    QCOMPARE(visibleCodes(), QStringLiteral("a,e"));
    const DataFilter saved = m_set.filter();
    m_set.setFilter(QStringLiteral("State='在职'"));
    QCOMPARE(visibleCodes(), QStringLiteral("a,d"));
    m_set.setFilter(saved);
    QCOMPARE(visibleCodes(), QStringLiteral("a,e"));
    m_set.clearFilter();
    QCOMPARE(visibleCodes(), QStringLiteral("a,b,c,d,e"));
    QVERIFY(m_set.filter().isEmpty());
}

// quoted doubles the embedded quote. Because contains ignores case, the literal "'b" also finds
// "O'Brien".
void TstFilterExpression::quotedLiteralRoundTrip()
{
    // What the grid's filter row builds from typed text finds exactly that text.
    const QString typed = QStringLiteral("O'Brien");
    m_set.setFilter(QStringLiteral("Name=") + FilterExpression::quoted(typed));
    QCOMPARE(visibleCodes(), QStringLiteral("a"));
    m_set.setFilter(QStringLiteral("Name contains ") + FilterExpression::quoted(QStringLiteral("'b")));
    QCOMPARE(visibleCodes(), QStringLiteral("a"));
}

QTEST_GUILESS_MAIN(TstFilterExpression)
#include "tst_filter_expression.moc"
