/*
 * Checks SelectColumnOrigins, which takes a select statement's text and the number of columns its
 * result has, and returns one table name per result column. An entry is left empty where the text
 * cannot tell the table. origins_data lists the statements with their expected lists, and origins
 * compares the function's answer with each list.
 */
#include "select_origins.h"

#include <QtTest>

// The table of each result column as the statement text tells it, which the save relies on where
// the driver does not report it (QPSQL in forward-only mode).
class TstSelectOrigins : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void origins_data();
    void origins();
};

void TstSelectOrigins::origins_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<int>("columns");
    QTest::addColumn<QStringList>("expected");   // empty: computed, or not known
    // A null string. It compares equal to "", and these rows use it for columns whose table cannot
    // be told.
    const QString n;
    QTest::newRow("one table") << "select * from H_Rec order by Id" << 3 << QStringList{"H_Rec", "H_Rec", "H_Rec"};
    // a.* stands for whatever the named columns leave over: 4 columns less the one b.Name gives 3
    // for H_Rec.
    QTest::newRow("joined column after a.*") << "select a.*, b.Name from H_Rec a left join H_Staff b on a.StafferId = b.Id"
                                             << 4 << QStringList{"H_Rec", "H_Rec", "H_Rec", "H_Staff"};
    QTest::newRow("aliased column before a.*") << "SELECT b.Name AS Memo, a.* FROM H_Rec AS a INNER JOIN H_Staff b USING (Id)"
                                               << 3 << QStringList{"H_Staff", "H_Rec", "H_Rec"};
    QTest::newRow("star between columns") << "select a.Id, b.*, a.Name from H_Rec a, H_Staff b"
                                          << 4 << QStringList{"H_Rec", "H_Staff", "H_Staff", "H_Rec"};
    // Only a plain qualified column keeps its table. The comma inside 'x, y' must not split the
    // list, or the text would count 8 items for 7 columns.
    QTest::newRow("computed columns") << "select a.Id, upper(b.Name) as U, 1 as One, null as Name, a.Qty+1 Q, "
                                         "(select max(Id) from H_Staff) as M, 'x, y' as T from H_Rec a, H_Staff b"
                                      << 7 << QStringList{"H_Rec", "", "", "", "", "", ""};
    QTest::newRow("no qualifier, one table") << "select distinct Id, Name N from H_Rec where exists (select 1 from H_Staff)"
                                             << 2 << QStringList{"H_Rec", "H_Rec"};
    QTest::newRow("no qualifier, two tables") << "select Id, Name from H_Rec a join H_Staff b on a.x = b.y"
                                              << 2 << QStringList{n, n};
    QTest::newRow("star over two tables") << "select * from H_Rec a join H_Staff b on a.x = b.y" << 3 << QStringList{n, n, n};
    QTest::newRow("two stars") << "select a.*, b.* from H_Rec a, H_Staff b" << 3 << QStringList{n, n, n};
    // A derived table such as x has no table behind it. The schema is dropped from public.H_Staff.
    QTest::newRow("subquery and schema") << "select x.Id, s.Name from (select Id from H_Rec) x join public.H_Staff s on x.Id = s.Id"
                                         << 2 << QStringList{n, "H_Staff"};
    // The doubled quote, the line comment and the block comment all hide commas and a "from" that
    // would otherwise split the list or end it early.
    QTest::newRow("quotes and comments") << "select a.\"Name\", 'it''s, from' as T -- b.Name, from\n/* , */ from H_Rec a"
                                         << 2 << QStringList{"H_Rec", ""};
    QTest::newRow("union") << "select Id from H_Rec union select Id from H_Staff" << 1 << QStringList{n};
    QTest::newRow("with") << "with t as (select Id from H_Rec) select * from t" << 1 << QStringList{n};
    // When the text's 2 columns do not match the 3 reported, no column is known, yet the list
    // still has one entry per column.
    QTest::newRow("column count differs") << "select Id, Name from H_Rec" << 3 << QStringList{n, n, n};
}

void TstSelectOrigins::origins()
{
    QFETCH(QString, sql);
    QFETCH(int, columns);
    QFETCH(QStringList, expected);
    QCOMPARE(SelectColumnOrigins(sql, columns), expected);
}

QTEST_GUILESS_MAIN(TstSelectOrigins)
#include "tst_select_origins.moc"
