#include "gbk.h"
#include "text_helpers.h"

#include <QtTest>

class TestTextHelpers : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void pinyinInitial_data();
    void pinyinInitial();
    void pinyinInitials_data();
    void pinyinInitials();
    void hasDoubleByte_data();
    void hasDoubleByte();
    void intSyntax_data();
    void intSyntax();
    void padding_data();
    void padding();
    void cutting_data();
    void cutting();
};

void TestTextHelpers::pinyinInitial_data()
{
    QTest::addColumn<QByteArray>("gbk");
    QTest::addColumn<QString>("initial");
    QTest::newRow("B0A1 first code") << QByteArray::fromHex("b0a1") << QStringLiteral("a");
    QTest::newRow("B0A0 below") << QByteArray::fromHex("b0a0") << QString();
    QTest::newRow("D7F9 last code") << QByteArray::fromHex("d7f9") << QStringLiteral("z");
    QTest::newRow("D7FA above") << QByteArray::fromHex("d7fa") << QString();
    QTest::newRow("C5BD last o") << QByteArray::fromHex("c5bd") << QStringLiteral("o");
    QTest::newRow("C5BE first p") << QByteArray::fromHex("c5be") << QStringLiteral("p");
    QTest::newRow("B140 extension in b range") << QByteArray::fromHex("b140") << QStringLiteral("b");
    QTest::newRow("D8A1 second level") << QByteArray::fromHex("d8a1") << QString();
    QTest::newRow("only the first character counts") << QByteArray::fromHex("41d5c5") << QString();
    QTest::newRow("empty") << QByteArray() << QString();
}

void TestTextHelpers::pinyinInitial()
{
    QFETCH(QByteArray, gbk);
    QFETCH(QString, initial);
    const QString character = FromGbk(gbk);
    QCOMPARE(ToGbk(character), gbk); // the row really holds that code
    QCOMPARE(PinyinInitial(character), initial);
}

void TestTextHelpers::pinyinInitials_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("initials");
    QTest::newRow("name") << QStringLiteral("张三") << QStringLiteral("zs");
    QTest::newRow("mixed with ASCII") << QStringLiteral("A张B三") << QStringLiteral("zs");
    QTest::newRow("no Chinese") << QStringLiteral("Li 3.") << QString();
    QTest::newRow("second level only") << FromGbk(QByteArray::fromHex("d8a1d8a2")) << QString();
    QTest::newRow("without a GBK code") << QStringLiteral("\U0001F600王") << QStringLiteral("w");
    // One surname for every initial: the table's ranges checked against real readings.
    QTest::newRow("every initial") << QStringLiteral("安白曹丁鄂方高黄江孔林马牛欧潘钱任孙唐吴徐杨周")
                                   << QStringLiteral("abcdefghjklmnopqrstwxyz");
}

void TestTextHelpers::pinyinInitials()
{
    QFETCH(QString, text);
    QFETCH(QString, initials);
    QCOMPARE(PinyinInitials(text), initials);
}

void TestTextHelpers::hasDoubleByte_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("expected");
    QTest::newRow("empty") << QString() << false;
    QTest::newRow("field name") << QStringLiteral("DeptLvCode") << false;
    QTest::newRow("caption") << QStringLiteral("姓名") << true;
    QTest::newRow("mixed") << QStringLiteral("ID号") << true;
}

void TestTextHelpers::hasDoubleByte()
{
    QFETCH(QString, text);
    QFETCH(bool, expected);
    QCOMPARE(HasDoubleByte(text), expected);
}

void TestTextHelpers::intSyntax_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<int>("value");
    QTest::newRow("1") << QStringLiteral("1") << true << 1;
    QTest::newRow("-3") << QStringLiteral("-3") << true << -3;
    QTest::newRow("+5") << QStringLiteral("+5") << true << 5;
    QTest::newRow("leading blanks") << QStringLiteral("  7") << true << 7;
    QTest::newRow("$1F") << QStringLiteral("$1F") << true << 31;
    QTest::newRow("0x10") << QStringLiteral("0x10") << true << 16;
    QTest::newRow("0X1f") << QStringLiteral("0X1f") << true << 31;
    QTest::newRow("x10") << QStringLiteral("x10") << true << 16;
    QTest::newRow("-$10") << QStringLiteral("-$10") << true << -16;
    QTest::newRow("max") << QStringLiteral("2147483647") << true << 2147483647;
    QTest::newRow("min") << QStringLiteral("-2147483648") << true << int(-2147483647 - 1);
    QTest::newRow("hex all bits") << QStringLiteral("$FFFFFFFF") << true << -1;
    QTest::newRow("1a") << QStringLiteral("1a") << false << 0;
    QTest::newRow("2.5") << QStringLiteral("2.5") << false << 0;
    QTest::newRow("empty") << QString() << false << 0;
    QTest::newRow("blank") << QStringLiteral(" ") << false << 0;
    QTest::newRow("sign only") << QStringLiteral("-") << false << 0;
    QTest::newRow("prefix only") << QStringLiteral("0x") << false << 0;
    QTest::newRow("trailing blank") << QStringLiteral("7 ") << false << 0;
    QTest::newRow("over max") << QStringLiteral("2147483648") << false << 0;
    QTest::newRow("under min") << QStringLiteral("-2147483649") << false << 0;
    QTest::newRow("hex over 32 bits") << QStringLiteral("$100000000") << false << 0;
    QTest::newRow("hex digit in decimal") << QStringLiteral("1F") << false << 0;
    QTest::newRow("full-width digit") << QStringLiteral("１") << false << 0;
}

void TestTextHelpers::intSyntax()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(int, value);
    QCOMPARE(IsIntStr(text), valid);
    QCOMPARE(StrToIntDef(text, 4242), valid ? value : 4242);
}

void TestTextHelpers::padding_data()
{
    QTest::addColumn<QString>("result");
    QTest::addColumn<QString>("expected");
    QTest::newRow("ZeroPad 5,2") << ZeroPad(5, 2) << QStringLiteral("05");
    QTest::newRow("ZeroPad 123,2 keeps digits") << ZeroPad(123, 2) << QStringLiteral("123");
    QTest::newRow("ZeroPad 0,3") << ZeroPad(0, 3) << QStringLiteral("000");
    QTest::newRow("ZeroPad 7,3") << ZeroPad(7, 3) << QStringLiteral("007");
    QTest::newRow("PadStr left") << PadStr(QStringLiteral("ab"), 4, u'*', true) << QStringLiteral("**ab");
    QTest::newRow("PadStr right") << PadStr(QStringLiteral("ab"), 4, u'*', false) << QStringLiteral("ab**");
    QTest::newRow("PadStr never cuts") << PadStr(QStringLiteral("abcdef"), 3, u'0', true) << QStringLiteral("abcdef");
    QTest::newRow("PadStr counts characters") << PadStr(QStringLiteral("张"), 3, u'0', true) << QStringLiteral("00张");
}

void TestTextHelpers::padding()
{
    QFETCH(QString, result);
    QFETCH(QString, expected);
    QCOMPARE(result, expected);
}

void TestTextHelpers::cutting_data()
{
    QTest::addColumn<QString>("result");
    QTest::addColumn<QString>("expected");
    QTest::newRow("TextBefore found") << TextBefore(QStringLiteral("-"), QStringLiteral("12-ab-c")) << QStringLiteral("12");
    QTest::newRow("TextBefore at start") << TextBefore(QStringLiteral("-"), QStringLiteral("-ab")) << QString();
    QTest::newRow("TextBefore absent") << TextBefore(QStringLiteral("|"), QStringLiteral("abc")) << QStringLiteral("abc");
    QTest::newRow("TextBefore empty sub") << TextBefore(QString(), QStringLiteral("abc")) << QStringLiteral("abc");
    QTest::newRow("TextBefore case-sensitive") << TextBefore(QStringLiteral("a"), QStringLiteral("BAa")) << QStringLiteral("BA");
    QTest::newRow("TextBefore Chinese") << TextBefore(QStringLiteral("（"), QStringLiteral("本科（学士）")) << QStringLiteral("本科");
    QTest::newRow("RightChars") << RightChars(QStringLiteral("010203"), 2) << QStringLiteral("03");
    QTest::newRow("RightChars longer count") << RightChars(QStringLiteral("张三"), 5) << QStringLiteral("张三");
    QTest::newRow("RightChars zero") << RightChars(QStringLiteral("01"), 0) << QString();
    QTest::newRow("LeftChars") << LeftChars(QStringLiteral("010203"), 4) << QStringLiteral("0102");
    QTest::newRow("LeftChars zero") << LeftChars(QStringLiteral("01"), 0) << QString();
    QTest::newRow("LeftChars longer count") << LeftChars(QStringLiteral("01"), 65535) << QStringLiteral("01");
}

void TestTextHelpers::cutting()
{
    QFETCH(QString, result);
    QFETCH(QString, expected);
    QCOMPARE(result, expected);
}

QTEST_GUILESS_MAIN(TestTextHelpers)
#include "tst_text_helpers.moc"
