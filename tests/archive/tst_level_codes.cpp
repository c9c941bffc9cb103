#include "level_codes.h"

#include <QtTest>

namespace {

// Rows written as "id:LvCode:PLvCode", blank-separated; a parent of "-" is null (a root).
DeptCodeRows parse(const QString &text)
{
    DeptCodeRows rows;
    for (const QString &item : text.split(u' ', Qt::SkipEmptyParts)) {
        const QStringList parts = item.split(u':');
        DeptCodeRow row;
        row.id = parts.at(0);
        row.lvCode = parts.at(1);
        if (parts.at(2) != QLatin1String("-"))
            row.pLvCode = parts.at(2);
        row.handle = int(rows.size());
        rows.push_back(row);
    }
    return rows;
}

QString format(const DeptCodeRows &rows)
{
    QStringList out;
    for (const DeptCodeRow &row : rows)
        out << row.id + u':' + row.lvCode + u':' + (row.pLvCode.isNull() ? QStringLiteral("-") : row.pLvCode);
    return out.join(u' ');
}

} // namespace

class TestLevelCodes : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void nextChild_data()
    {
        QTest::addColumn<QString>("rows");
        QTest::addColumn<QString>("excluded");
        QTest::addColumn<QString>("parent");
        QTest::addColumn<QString>("expected");
        QTest::newRow("first child") << "R:00:-" << "" << "00" << "0001";
        QTest::newRow("after a gap") << "R:00:- A:0001:00 B:0002:00 C:0005:00" << "" << "00" << "0006";
        QTest::newRow("excluded row does not count") << "A:0001:00 C:0005:00" << "C" << "00" << "0002";
        // A moved away (now under B, not yet saved) still holds 0003: a new sibling must not get it.
        QTest::newRow("pending move keeps its old code")
            << "A:0001:00 B:0002:00 M:0003:0002" << "" << "00" << "0004";
        // A row dropped under the parent counts with its old suffix until the save re-codes it.
        QTest::newRow("dropped row counts") << "B:0002:00 M:0107:0002" << "" << "0002" << "000208";
        QTest::newRow("grandchildren do not count") << "A:0001:00 G:000109:0001" << "" << "00" << "0002";
        QTest::newRow("null parent never matches an empty one") << "R:00:- S:07:-" << "" << "" << "01";
        QTest::newRow("ninety-ninth child") << "A:0098:00" << "" << "00" << "0099";
        QTest::newRow("longest code") << "X:001122334455667788:0011223344556677" << ""
                                      << "001122334455667788" << "00112233445566778801";
    }
    void nextChild()
    {
        QFETCH(QString, rows);
        QFETCH(QString, excluded);
        QFETCH(QString, parent);
        QFETCH(QString, expected);
        QCOMPARE(NextChildLvCode(parse(rows), excluded, parent), expected);
    }

    void nextChildRefused_data()
    {
        QTest::addColumn<QString>("rows");
        QTest::addColumn<QString>("parent");
        QTest::addColumn<QString>("message");
        QTest::newRow("hundredth child") << "A:0099:00" << "00"
                                         << "层次号码为“00”的部门已有99个下级部门编号，不能再增加下级部门！";
        QTest::newRow("longer than 20") << "" << "0011223344556677889900" << "层次号码“001122334455667788990001”超过20个字符，部门层次不能再加深！";
        QTest::newRow("exactly 21") << "" << "0011223344556677889" << "层次号码“001122334455667788901”超过20个字符，部门层次不能再加深！";
        QTest::newRow("suffix not digits") << "A:00AB:00" << "00"
                                           << "层次号码“00AB”的末两位不是数字，无法为其同级部门编排层次号码！";
        // Malformed codes of children of 00 (as an import may store them): none of them ends
        // in two digits, a single digit included.
        QTest::newRow("one digit") << "A:5:00" << "00" << "层次号码“5”的末两位不是数字，无法为其同级部门编排层次号码！";
        QTest::newRow("sign and digit") << "A:+1:00" << "00"
                                        << "层次号码“+1”的末两位不是数字，无法为其同级部门编排层次号码！";
        QTest::newRow("sign and letter") << "A:$A:00" << "00"
                                         << "层次号码“$A”的末两位不是数字，无法为其同级部门编排层次号码！";
    }
    void nextChildRefused()
    {
        QFETCH(QString, rows);
        QFETCH(QString, parent);
        QFETCH(QString, message);
        try {
            NextChildLvCode(parse(rows), {}, parent);
            QFAIL("no refusal");
        } catch (const LevelCodeError &e) {
            QCOMPARE(e.message(), message);
        }
    }

    void hasChildren()
    {
        const DeptCodeRows rows = parse("R:00:- A:0001:00 B:0002:00 C:000201:0002");
        QVERIFY(HasChildren(rows, "00"));
        QVERIFY(HasChildren(rows, "0002"));
        QVERIFY(!HasChildren(rows, "0001"));
        QVERIFY(!HasChildren(rows, ""));   // the root's null parent is no child of ""
    }

    void recodeTree_data()
    {
        QTest::addColumn<QString>("rows");
        QTest::addColumn<QString>("expected");
        QTest::newRow("consistent tree untouched")
            << "R:00:- A:0001:00 B:000101:0001" << "R:00:- A:0001:00 B:000101:0001";
        // Under R, A = R01 with R0101 and R0102 is dropped onto B = R02 with R0201.
        QTest::newRow("moved subtree")
            << "R:R:- A:R01:R02 A1:R0101:R01 A2:R0102:R01 B:R02:R B1:R0201:R02"
            << "R:R:- A:R0202:R02 A1:R020201:R0202 A2:R020202:R0202 B:R02:R B1:R0201:R02";
        QTest::newRow("grandchildren follow")
            << "R:00:- A:0001:0002 A1:000101:0001 A11:00010101:000101 B:0002:00"
            << "R:00:- A:000201:0002 A1:00020101:000201 A11:0002010101:00020101 B:0002:00";
        // Roots keep their codes whatever their length: re-coding one would move it out of the
        // operator's subtree.
        QTest::newRow("roots untouched") << "R:0102:- S:03:- T::-" << "R:0102:- S:03:- T::-";
        // Two rows dropped onto A: each is numbered after the suffixes A's children hold, the
        // other's old one included until it is re-coded itself.
        QTest::newRow("several moved in")
            << "R:00:- A:0001:00 X:0003:0001 Y:0002:0001" << "R:00:- A:0001:00 X:000103:0001 Y:000104:0001";
    }
    void recodeTree()
    {
        QFETCH(QString, rows);
        QFETCH(QString, expected);
        DeptCodeRows set = parse(rows);
        RecodeTree(set);
        QCOMPARE(format(set), expected);
        for (std::size_t i = 0; i < set.size(); ++i)
            QCOMPARE(set[i].handle, int(i));
    }

    void recodeSubtree()
    {
        DeptCodeRows rows = parse("R:00:- A:0001:00 A1:000101:0001 A2:000102:0001 A21:00010201:000102 N:0003:00");
        RecodeSubtree(rows, "0001", "0003");   // A's children follow the code 0003
        QCOMPARE(format(rows), QStringLiteral("R:00:- A:0001:00 A1:000301:0003 A2:000302:0003 "
                                              "A21:00030201:000302 N:0003:00"));
        DeptCodeRows same = parse("A:0001:00 A1:000101:0001");
        RecodeSubtree(same, "0001", "0001");
        QCOMPARE(format(same), QStringLiteral("A:0001:00 A1:000101:0001"));
    }

    void recodeTooDeep()
    {
        // A department with a child dropped onto one at depth nine: the child would need 22 characters.
        DeptCodeRows rows = parse("D:001122334455667788:0011223344556677 A:01:001122334455667788 A1:0101:01");
        QVERIFY_THROWS_EXCEPTION(LevelCodeError, RecodeTree(rows));
    }

    void deptCode()
    {
        QCOMPARE(DeptCodeOf("000102"), QStringLiteral("0102"));
        QCOMPARE(DeptCodeOf("00"), QString());
    }

    void levelCodeForm_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("parent");
        QTest::newRow("one step") << "01" << true << "";
        QTest::newRow("three steps") << "019901" << true << "0199";
        QTest::newRow("one digit") << "5" << false << "";
        QTest::newRow("odd length") << "01011" << false << "010";
        QTest::newRow("letters") << "01AB" << false << "01";
        QTest::newRow("blank inside") << "01 1" << false << "01";
        QTest::newRow("empty") << "" << false << "";
        QTest::newRow("ten steps") << "01020304050607080910" << true << "010203040506070809";
        QTest::newRow("eleven steps") << "0102030405060708091011" << false << "01020304050607080910";
    }

    void levelCodeForm()
    {
        QFETCH(QString, code);
        QFETCH(bool, valid);
        QFETCH(QString, parent);
        QCOMPARE(IsLevelCode(code), valid);
        QCOMPARE(ParentLvCode(code), parent);
    }
};

QTEST_GUILESS_MAIN(TestLevelCodes)
#include "tst_level_codes.moc"
