/*
 * Checks the text helpers on GBK-dependent and plain cases. PinyinInitial maps the first
 * character's GBK code to a pinyin initial by numeric ranges. PinyinInitials does that for each
 * character and skips those outside the ranges. HasDoubleByte detects Chinese text, IsIntStr and
 * StrToIntDef share one integer syntax, and ZeroPad, PadStr, TextBefore, RightChars and LeftChars
 * pad and cut by characters. The padding and cutting tests call the helpers while building rows,
 * so their test bodies only compare strings.
 */
#include "gbk.h"
#include "text_helpers.h"

#include <QtTest>

class TestTextHelpers : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void pinyinInitial_data();
    void pinyinInitial();
    void pinyinRangeBounds_data();
    void pinyinRangeBounds();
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
    // The first and last codes of each initial: pinyinRangeBounds.
    QTest::newRow("B0A0 below") << QByteArray::fromHex("b0a0") << QString();
    // 0xD7FA is one past 0xD7F9, the last code of 'z'.
    QTest::newRow("D7FA above") << QByteArray::fromHex("d7fa") << QString();
    // 0xB140 has a second byte below 0xA1, yet its value 0xB1 * 256 + 0x40 = 45376 lies inside b's
    // range 45253 to 45760, so it maps to "b".
    QTest::newRow("B140 extension in b range") << QByteArray::fromHex("b140") << QStringLiteral("b");
    // 0xD8A1 = 55457 lies past the last range end 55289, so it gets no initial.
    QTest::newRow("D8A1 second level") << QByteArray::fromHex("d8a1") << QString();
    // 'A' comes first and has no initial; the Chinese character after it is not consulted.
    QTest::newRow("only the first character counts") << QByteArray::fromHex("41d5c5") << QString();
    QTest::newRow("empty") << QByteArray() << QString();
}

void TestTextHelpers::pinyinInitial()
{
    QFETCH(QByteArray, gbk);
    QFETCH(QString, initial);
    const QString character = FromGbk(gbk);
    // Guards the row itself: the bytes must decode to a character that encodes back to the same
    // bytes.
    QCOMPARE(ToGbk(character), gbk); // the row really holds that code
    QCOMPARE(PinyinInitial(character), initial);
}

void TestTextHelpers::pinyinRangeBounds_data()
{
    // The first and the last code of each initial's range (the character in the comment).
    QTest::addColumn<QByteArray>("gbk");
    QTest::addColumn<QString>("initial");
    QTest::newRow("a first 45217") << QByteArray::fromHex("b0a1") << QStringLiteral("a");   // 啊
    QTest::newRow("a last 45252") << QByteArray::fromHex("b0c4") << QStringLiteral("a");   // 澳
    QTest::newRow("b first 45253") << QByteArray::fromHex("b0c5") << QStringLiteral("b");   // 芭
    QTest::newRow("b last 45760") << QByteArray::fromHex("b2c0") << QStringLiteral("b");   // 怖
    QTest::newRow("c first 45761") << QByteArray::fromHex("b2c1") << QStringLiteral("c");   // 擦
    QTest::newRow("c last 46317") << QByteArray::fromHex("b4ed") << QStringLiteral("c");   // 错
    QTest::newRow("d first 46318") << QByteArray::fromHex("b4ee") << QStringLiteral("d");   // 搭
    QTest::newRow("d last 46825") << QByteArray::fromHex("b6e9") << QStringLiteral("d");   // 堕
    QTest::newRow("e first 46826") << QByteArray::fromHex("b6ea") << QStringLiteral("e");   // 蛾
    QTest::newRow("e last 47009") << QByteArray::fromHex("b7a1") << QStringLiteral("e");   // 贰
    QTest::newRow("f first 47010") << QByteArray::fromHex("b7a2") << QStringLiteral("f");   // 发
    QTest::newRow("f last 47296") << QByteArray::fromHex("b8c0") << QStringLiteral("f");   // 咐
    QTest::newRow("g first 47297") << QByteArray::fromHex("b8c1") << QStringLiteral("g");   // 噶
    QTest::newRow("g last 47613") << QByteArray::fromHex("b9fd") << QStringLiteral("g");   // 过
    QTest::newRow("h first 47614") << QByteArray::fromHex("b9fe") << QStringLiteral("h");   // 哈
    QTest::newRow("h last 48118") << QByteArray::fromHex("bbf6") << QStringLiteral("h");   // 祸
    QTest::newRow("j first 48119") << QByteArray::fromHex("bbf7") << QStringLiteral("j");   // 击
    QTest::newRow("j last 49061") << QByteArray::fromHex("bfa5") << QStringLiteral("j");   // 骏
    QTest::newRow("k first 49062") << QByteArray::fromHex("bfa6") << QStringLiteral("k");   // 喀
    QTest::newRow("k last 49323") << QByteArray::fromHex("c0ab") << QStringLiteral("k");   // 阔
    QTest::newRow("l first 49324") << QByteArray::fromHex("c0ac") << QStringLiteral("l");   // 垃
    QTest::newRow("l last 49895") << QByteArray::fromHex("c2e7") << QStringLiteral("l");   // 络
    QTest::newRow("m first 49896") << QByteArray::fromHex("c2e8") << QStringLiteral("m");   // 妈
    QTest::newRow("m last 50370") << QByteArray::fromHex("c4c2") << QStringLiteral("m");   // 穆
    QTest::newRow("n first 50371") << QByteArray::fromHex("c4c3") << QStringLiteral("n");   // 拿
    QTest::newRow("n last 50613") << QByteArray::fromHex("c5b5") << QStringLiteral("n");   // 诺
    QTest::newRow("o first 50614") << QByteArray::fromHex("c5b6") << QStringLiteral("o");   // 哦
    QTest::newRow("o last 50621") << QByteArray::fromHex("c5bd") << QStringLiteral("o");   // 沤
    QTest::newRow("p first 50622") << QByteArray::fromHex("c5be") << QStringLiteral("p");   // 啪
    QTest::newRow("p last 50905") << QByteArray::fromHex("c6d9") << QStringLiteral("p");   // 瀑
    QTest::newRow("q first 50906") << QByteArray::fromHex("c6da") << QStringLiteral("q");   // 期
    QTest::newRow("q last 51386") << QByteArray::fromHex("c8ba") << QStringLiteral("q");   // 群
    QTest::newRow("r first 51387") << QByteArray::fromHex("c8bb") << QStringLiteral("r");   // 然
    QTest::newRow("r last 51445") << QByteArray::fromHex("c8f5") << QStringLiteral("r");   // 弱
    QTest::newRow("s first 51446") << QByteArray::fromHex("c8f6") << QStringLiteral("s");   // 撒
    QTest::newRow("s last 52217") << QByteArray::fromHex("cbf9") << QStringLiteral("s");   // 所
    QTest::newRow("t first 52218") << QByteArray::fromHex("cbfa") << QStringLiteral("t");   // 塌
    QTest::newRow("t last 52697") << QByteArray::fromHex("cdd9") << QStringLiteral("t");   // 唾
    QTest::newRow("w first 52698") << QByteArray::fromHex("cdda") << QStringLiteral("w");   // 挖
    QTest::newRow("w last 52979") << QByteArray::fromHex("cef3") << QStringLiteral("w");   // 误
    QTest::newRow("x first 52980") << QByteArray::fromHex("cef4") << QStringLiteral("x");   // 昔
    QTest::newRow("x last 53688") << QByteArray::fromHex("d1b8") << QStringLiteral("x");   // 迅
    QTest::newRow("y first 53689") << QByteArray::fromHex("d1b9") << QStringLiteral("y");   // 压
    QTest::newRow("y last 54480") << QByteArray::fromHex("d4d0") << QStringLiteral("y");   // 孕
    QTest::newRow("z first 54481") << QByteArray::fromHex("d4d1") << QStringLiteral("z");   // 匝
    QTest::newRow("z last 55289") << QByteArray::fromHex("d7f9") << QStringLiteral("z");   // 座
}

void TestTextHelpers::pinyinRangeBounds()
{
    QFETCH(QByteArray, gbk);
    QFETCH(QString, initial);
    const QString character = FromGbk(gbk);
    QCOMPARE(ToGbk(character), gbk);
    QCOMPARE(PinyinInitial(character), initial);
    // The leading digit has no initial and is skipped, and the character twice gives the initial
    // twice, so PinyinInitials applies the same ranges to each character.
    QCOMPARE(PinyinInitials(QStringLiteral("1") + character + character), initial + initial);
}

void TestTextHelpers::pinyinInitials_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("initials");
    QTest::newRow("name") << QStringLiteral("张三") << QStringLiteral("zs");
    QTest::newRow("mixed with ASCII") << QStringLiteral("A张B三") << QStringLiteral("zs");
    QTest::newRow("no Chinese") << QStringLiteral("Li 3.") << QString();
    // Two second-level codes, both past the z range, give nothing.
    QTest::newRow("second level only") << FromGbk(QByteArray::fromHex("d8a1d8a2")) << QString();
    // The emoji has no GBK code and is skipped; 王 still yields "w".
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
    // ASCII-only text gives false, and one Chinese character anywhere makes it true.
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
    // '$', "0x", "0X" and a bare 'x' all mark hexadecimal: 0x1F = 31.
    QTest::newRow("$1F") << QStringLiteral("$1F") << true << 31;
    QTest::newRow("0x10") << QStringLiteral("0x10") << true << 16;
    QTest::newRow("0X1f") << QStringLiteral("0X1f") << true << 31;
    QTest::newRow("x10") << QStringLiteral("x10") << true << 16;
    // The sign comes before the hex prefix.
    QTest::newRow("-$10") << QStringLiteral("-$10") << true << -16;
    QTest::newRow("max") << QStringLiteral("2147483647") << true << 2147483647;
    // Written as -2147483647 - 1 because the literal 2147483648 does not fit in int.
    QTest::newRow("min") << QStringLiteral("-2147483648") << true << int(-2147483647 - 1);
    // Hex may use all 32 bits: 0xFFFFFFFF is taken as the bit pattern of -1, while decimal input
    // past the int range is rejected.
    QTest::newRow("hex all bits") << QStringLiteral("$FFFFFFFF") << true << -1;
    QTest::newRow("1a") << QStringLiteral("1a") << false << 0;
    QTest::newRow("2.5") << QStringLiteral("2.5") << false << 0;
    QTest::newRow("empty") << QString() << false << 0;
    QTest::newRow("blank") << QStringLiteral(" ") << false << 0;
    QTest::newRow("sign only") << QStringLiteral("-") << false << 0;
    QTest::newRow("prefix only") << QStringLiteral("0x") << false << 0;
    // Leading blanks are skipped, trailing ones are not.
    QTest::newRow("trailing blank") << QStringLiteral("7 ") << false << 0;
    // One past the int maximum is rejected instead of wrapping.
    QTest::newRow("over max") << QStringLiteral("2147483648") << false << 0;
    QTest::newRow("under min") << QStringLiteral("-2147483649") << false << 0;
    QTest::newRow("hex over 32 bits") << QStringLiteral("$100000000") << false << 0;
    // Hex digits need a prefix, so "1F" alone is no number.
    QTest::newRow("hex digit in decimal") << QStringLiteral("1F") << false << 0;
    // Only ASCII digits count, so the full-width digit 1 is rejected.
    QTest::newRow("full-width digit") << QStringLiteral("１") << false << 0;
}

void TestTextHelpers::intSyntax()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(int, value);
    QCOMPARE(IsIntStr(text), valid);
    // No row expects 4242, so an invalid text shows up as 4242 and a valid one as its value.
    QCOMPARE(StrToIntDef(text, 4242), valid ? value : 4242);
}

// Results are computed while the rows are built, so each row's name tells which call gave a
// mismatch.
void TestTextHelpers::padding_data()
{
    QTest::addColumn<QString>("result");
    QTest::addColumn<QString>("expected");
    QTest::newRow("ZeroPad 5,2") << ZeroPad(5, 2) << QStringLiteral("05");
    // ZeroPad only pads: 123 already has three digits, more than 2, and is kept whole.
    QTest::newRow("ZeroPad 123,2 keeps digits") << ZeroPad(123, 2) << QStringLiteral("123");
    QTest::newRow("ZeroPad 0,3") << ZeroPad(0, 3) << QStringLiteral("000");
    QTest::newRow("ZeroPad 7,3") << ZeroPad(7, 3) << QStringLiteral("007");
    QTest::newRow("PadStr left") << PadStr(QStringLiteral("ab"), 4, u'*', true) << QStringLiteral("**ab");
    QTest::newRow("PadStr right") << PadStr(QStringLiteral("ab"), 4, u'*', false) << QStringLiteral("ab**");
    QTest::newRow("PadStr never cuts") << PadStr(QStringLiteral("abcdef"), 3, u'0', true) << QStringLiteral("abcdef");
    // PadStr counts QString characters, not GBK bytes: 张 is one character, so two pad characters
    // bring it to length 3.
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
    // The separator is the first argument and the text is cut at its first occurrence, so
    // "12-ab-c" gives "12".
    QTest::newRow("TextBefore found") << TextBefore(QStringLiteral("-"), QStringLiteral("12-ab-c")) << QStringLiteral("12");
    // A separator at position 0 gives an empty string, not the whole text.
    QTest::newRow("TextBefore at start") << TextBefore(QStringLiteral("-"), QStringLiteral("-ab")) << QString();
    // An absent separator returns the whole text, as an empty separator does.
    QTest::newRow("TextBefore absent") << TextBefore(QStringLiteral("|"), QStringLiteral("abc")) << QStringLiteral("abc");
    QTest::newRow("TextBefore empty sub") << TextBefore(QString(), QStringLiteral("abc")) << QStringLiteral("abc");
    // Matching is case-sensitive: the 'A' at index 1 is passed over and the cut falls at the
    // lowercase 'a' at index 2, leaving "BA".
    QTest::newRow("TextBefore case-sensitive") << TextBefore(QStringLiteral("a"), QStringLiteral("BAa")) << QStringLiteral("BA");
    QTest::newRow("TextBefore Chinese") << TextBefore(QStringLiteral("（"), QStringLiteral("本科（学士）")) << QStringLiteral("本科");
    QTest::newRow("RightChars") << RightChars(QStringLiteral("010203"), 2) << QStringLiteral("03");
    // A count above the length takes the whole string, e.g. 5 on a two-character text.
    QTest::newRow("RightChars longer count") << RightChars(QStringLiteral("张三"), 5) << QStringLiteral("张三");
    // A count of 0 gives an empty string.
    QTest::newRow("RightChars zero") << RightChars(QStringLiteral("01"), 0) << QString();
    QTest::newRow("LeftChars") << LeftChars(QStringLiteral("010203"), 4) << QStringLiteral("0102");
    QTest::newRow("LeftChars zero") << LeftChars(QStringLiteral("01"), 0) << QString();
    // 65535 is far past the length and returns the text whole.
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
