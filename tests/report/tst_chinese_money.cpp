/*
 * Checks that a double amount turns into Chinese capital-numeral money text. Each data row is
 * compared whole with ChineseMoney's result. The rows cover zeros between units, the 万 and 亿
 * groups, negatives, rounding to the fen, carries, and the inputs that give no text.
 */
#include "chinese_money.h"

#include <QTest>

#include <limits>

class TestChineseMoney : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void amounts_data();
    void amounts();
};

// Rounding goes half away from zero, so 0.125 gives 13 fen. 9.995 carries into 10 yuan with
// nothing after it. An amount that rounds to zero fen, such as -0.001, prints as plain zero with
// no sign.
void TestChineseMoney::amounts_data()
{
    QTest::addColumn<double>("amount");
    QTest::addColumn<QString>("text");
    QTest::newRow("0") << 0.0 << QStringLiteral("零元整");
    QTest::newRow("0.05") << 0.05 << QStringLiteral("伍分");
    QTest::newRow("0.5") << 0.5 << QStringLiteral("伍角");
    QTest::newRow("0.55") << 0.55 << QStringLiteral("伍角伍分");
    QTest::newRow("1") << 1.0 << QStringLiteral("壹元整");
    QTest::newRow("1.05") << 1.05 << QStringLiteral("壹元零伍分");
    QTest::newRow("10") << 10.0 << QStringLiteral("壹拾元整");
    QTest::newRow("10.5") << 10.5 << QStringLiteral("壹拾元零伍角");
    QTest::newRow("16.38") << 16.38 << QStringLiteral("壹拾陆元叁角捌分");
    QTest::newRow("100.10") << 100.10 << QStringLiteral("壹佰元零壹角");
    QTest::newRow("1001") << 1001.0 << QStringLiteral("壹仟零壹元整");
    QTest::newRow("10010") << 10010.0 << QStringLiteral("壹万零壹拾元整");
    QTest::newRow("100000") << 100000.0 << QStringLiteral("壹拾万元整");
    QTest::newRow("1,000,000.01") << 1000000.01 << QStringLiteral("壹佰万元零壹分");
    QTest::newRow("100,000,000") << 100000000.0 << QStringLiteral("壹亿元整");
    QTest::newRow("100,010,000") << 100010000.0 << QStringLiteral("壹亿零壹万元整");
    QTest::newRow("120,003,405.6") << 120003405.6 << QStringLiteral("壹亿贰仟万叁仟肆佰零伍元陆角");
    QTest::newRow("negative") << -2500.75 << QStringLiteral("负贰仟伍佰元零柒角伍分");
    QTest::newRow("rounds half away") << 0.125 << QStringLiteral("壹角叁分");
    // Rounded as the digits are written, though 1.005 and 2.675 fall just below them in binary.
    QTest::newRow("1.005 rounds up") << 1.005 << QStringLiteral("壹元零壹分");
    QTest::newRow("2.675 rounds up") << 2.675 << QStringLiteral("贰元陆角捌分");
    // The negative case rounds the same way as the positive one, so -1.005 keeps its extra fen and
    // only gains the sign.
    QTest::newRow("negative 1.005") << -1.005 << QStringLiteral("负壹元零壹分");
    QTest::newRow("1.0049 rounds down") << 1.0049 << QStringLiteral("壹元整");
    QTest::newRow("0.005 is a fen") << 0.005 << QStringLiteral("壹分");
    QTest::newRow("9.995 carries") << 9.995 << QStringLiteral("壹拾元整");
    QTest::newRow("below a fen") << -0.001 << QStringLiteral("零元整");
    // NaN, and an amount as large as 1e14, give no text at all.
    QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << QString();
    QTest::newRow("too large") << 1e14 << QString();
}

void TestChineseMoney::amounts()
{
    QFETCH(double, amount);
    QFETCH(QString, text);
    // The double goes in exactly as the row gives it, so any rounding or range check is
    // ChineseMoney's own.
    QCOMPARE(ChineseMoney(amount), text);
}

QTEST_GUILESS_MAIN(TestChineseMoney)
#include "tst_chinese_money.moc"
