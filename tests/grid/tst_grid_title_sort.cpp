// Title clicks: the automatic sort marking of the grid (with and without Ctrl), the three-state
// several-column title sort with its caption markers and colours, and the one-column marker sort.
#include "data_grid.h"
#include "grid_fixture.h"
#include "grid_header_view.h"
#include "grid_title_sort.h"

#include <QtTest>

// QtTest calls this before each test function, so each one starts from a fresh StaffFixture and no
// sort or current record set by an earlier test carries over.
class TstGridTitleSort : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    // Drops the fixture after each test function; the grids made from it are locals of the tests
    // and are already gone by then.
    void cleanup();
    void markerCycle_data();
    void markerCycle();
    void titleSortThreeStates();
    void titleSortSeveralColumns();
    void titleSortCaptions_data();
    void titleSortCaptions();
    void titleSortMatchesWholeFieldNames_data();
    void titleSortMatchesWholeFieldNames();
    void titleSortLeavesUnsortableColumns();
    void titleMarkersFollowTheSort();
    void lookupColumnSortsByShownValue();

private:
    // A click on the title of a grid column, as the operator makes it.
    void click(DataGrid &grid, int column, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    // Builds a grid bound to the given data set, sized and shown so its header has laid out its
    // sections before any click is aimed at them.
    std::unique_ptr<DataGrid> makeGrid(DataSet &set);

    std::unique_ptr<StaffFixture> m_data;
};

void TstGridTitleSort::init()
{
    m_data = std::make_unique<StaffFixture>();
}

void TstGridTitleSort::cleanup()
{
    m_data.reset();
}

std::unique_ptr<DataGrid> TstGridTitleSort::makeGrid(DataSet &set)
{
    auto grid = std::make_unique<DataGrid>();
    grid->setDataSet(&set);
    grid->resize(900, 300);
    grid->show();
    // A window that is not exposed in time only warns here, so the test still runs and a lost
    // click shows up as a failed comparison.
    if (!QTest::qWaitForWindowExposed(grid.get()))
        qWarning("grid not exposed");
    return grid;
}

// Aims at the middle of the column's header section, half-way down the title band; e.g. a section
// starting at viewport x 120 with size 80 and a title height of 20 is clicked at (160, 10).
void TstGridTitleSort::click(DataGrid &grid, int column, Qt::KeyboardModifiers modifiers)
{
    GridHeaderView *header = grid.gridHeader();
    // The header works in model sections, which need not match the grid's own column index, so the
    // grid column is mapped first.
    const int section = grid.column(column).modelColumn();
    const QPoint at(header->sectionViewportPosition(section) + header->sectionSize(section) / 2,
                    header->titleHeight() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, modifiers, at);
}

// Clicks: "A" on column 0 (Code), "B" on column 2 (Age); a leading ^ holds Ctrl.
void TstGridTitleSort::markerCycle_data()
{
    QTest::addColumn<QStringList>("clicks");
    QTest::addColumn<int>("markerA");
    QTest::addColumn<int>("markerB");
    QTest::addColumn<QString>("sort");
    QTest::addColumn<QString>("firstCode");
    // GridSortMarker values are kept as plain ints because the marker data columns are declared as
    // int.
    const int none = int(GridSortMarker::None), down = int(GridSortMarker::Down), up = int(GridSortMarker::Up);
    QTest::newRow("first click: down, ascending") << QStringList{"A"} << down << none << "Code ASC" << "001";
    QTest::newRow("second: up, descending") << QStringList{"A", "A"} << up << none << "Code DESC" << "004";
    QTest::newRow("third: down again") << QStringList{"A", "A", "A"} << down << none << "Code ASC" << "001";
    // A plain click on another column clears the first marker and replaces the whole order, so
    // only Age ASC is left.
    QTest::newRow("another column clears") << QStringList{"A", "B"} << none << down << "Age ASC" << "001";
    // Ctrl only changes the marker: the sort stays empty and the first code is the fixture's own
    // order, which starts at 003.
    QTest::newRow("ctrl: marks, no order") << QStringList{"^A"} << down << none << "" << "003";
    QTest::newRow("ctrl: down to up") << QStringList{"^A", "^A"} << up << none << "" << "003";
    // Two plain clicks leave Code DESC; the Ctrl click turns the marker from Up to None but leaves
    // that order in place.
    QTest::newRow("ctrl: up back to none") << QStringList{"A", "A", "^A"} << none << none << "Code DESC" << "004";
    // Ctrl on a second column adds its marker beside the first one's instead of clearing it, and
    // the order stays Code ASC.
    QTest::newRow("ctrl: others stay") << QStringList{"A", "^B"} << down << down << "Code ASC" << "001";
}

void TstGridTitleSort::markerCycle()
{
    QFETCH(QStringList, clicks);
    QFETCH(int, markerA);
    QFETCH(int, markerB);
    QFETCH(QString, sort);
    QFETCH(QString, firstCode);

    // Without a handler, and with the operators window's marker sort, which must agree with the
    // grid's own ordering (it cannot see Ctrl, so only plain clicks).
    const bool plain = !clicks.join(QString()).contains(QLatin1Char('^'));
    // The first pass relies on the grid's automatic marking alone; the second also runs
    // GridMarkerSort from the handler, and both must end with the same markers, order and first
    // record.
    for (const bool markerSort : {false, true}) {
        if (markerSort && !plain)
            continue;
        // Each pass gets its own fixture and grid, so the order left by the first pass does not
        // feed the second.
        StaffFixture data;
        auto grid = makeGrid(data.staff);
        grid->setAutoSortMarking(true);
        GridSortMarker seen = GridSortMarker::None;
        // seen is captured by reference and set inside the handler, so after each click it holds
        // the marker as the handler saw it.
        connect(grid.get(), &DataGrid::titleBtnClick, grid.get(), [&](int, GridColumn *column) {
            seen = column->sortMarker();
            if (markerSort)
                GridMarkerSort(grid.get(), column);
        });
        for (const QString &c : clicks) {
            // Any click text ending in A aims at column 0; all others at column 2.
            const int column = c.endsWith(QLatin1Char('A')) ? 0 : 2;
            const GridSortMarker before = grid->column(column).sortMarker();
            click(*grid, column, c.startsWith(QLatin1Char('^')) ? Qt::ControlModifier : Qt::NoModifier);
            QCOMPARE(seen, before);   // the handler ran before the marker changed
        }
        QCOMPARE(int(grid->column(0).sortMarker()), markerA);
        QCOMPARE(int(grid->column(2).sortMarker()), markerB);
        // The sort string and the first code show whether the data set was reordered, which the
        // Ctrl-only rows leave as it was.
        QCOMPARE(data.staff.sort(), sort);
        QCOMPARE(data.codes().first(), firstCode);
    }
}

// One column goes through the whole GridTitleSort cycle: ascending with △ and tag 1, descending
// with ▽ and tag 2, then no order with the plain caption and tag 0, each state with its own title
// colour.
void TstGridTitleSort::titleSortThreeStates()
{
    auto grid = makeGrid(m_data->staff);
    connect(grid.get(), &DataGrid::titleBtnClick, grid.get(),
            [&](int, GridColumn *column) { GridTitleSort(grid.get(), column); });
    // The current record is set to 004 first; every step below checks that resorting keeps it
    // current.
    QVERIFY(m_data->staff.locate(QStringLiteral("Code"), QStringLiteral("004")));
    const GridColumn &age = grid->column(2);

    click(*grid, 2);
    QCOMPARE(age.caption(), QStringLiteral("年龄△"));
    QCOMPARE(age.titleColor(), QColor(0, 64, 0));
    QCOMPARE(age.tag(), 1);
    QCOMPARE(m_data->staff.sort(), QStringLiteral("Age ASC"));
    // In the fixture, ascending age gives the same order as ascending code.
    QCOMPARE(m_data->codes(), (QStringList{"001", "002", "003", "004"}));
    QCOMPARE(m_data->staff.value(QStringLiteral("Code")).toString(), QStringLiteral("004"));

    click(*grid, 2);
    QCOMPARE(age.caption(), QStringLiteral("年龄▽"));
    QCOMPARE(age.titleColor(), QColor(0, 0, 128));
    QCOMPARE(age.tag(), 2);
    QCOMPARE(m_data->staff.sort(), QStringLiteral("Age DESC"));
    QCOMPARE(m_data->codes(), (QStringList{"004", "003", "002", "001"}));
    QCOMPARE(m_data->staff.value(QStringLiteral("Code")).toString(), QStringLiteral("004"));

    click(*grid, 2);
    QCOMPARE(age.caption(), QStringLiteral("年龄"));
    // After a cycle the colour is black, a valid colour, unlike a column never sorted, whose
    // colour stays invalid as the unsortable-columns test checks.
    QCOMPARE(age.titleColor(), QColor(0, 0, 0));
    QCOMPARE(age.tag(), 0);
    QCOMPARE(m_data->staff.sort(), QString());
    QCOMPARE(m_data->staff.value(QStringLiteral("Code")).toString(), QStringLiteral("004"));
}

// GridTitleSort is called directly here; each new column is appended as a further term, a term
// already in the sort flips in place, and its third state removes just that term.
void TstGridTitleSort::titleSortSeveralColumns()
{
    auto grid = makeGrid(m_data->staff);
    GridColumn &a = grid->column(0);
    GridColumn &b = grid->column(1);
    GridTitleSort(grid.get(), &a);
    GridTitleSort(grid.get(), &b);
    QCOMPARE(m_data->staff.sort(), QStringLiteral("Code ASC,Name ASC"));
    GridTitleSort(grid.get(), &b);
    QCOMPARE(m_data->staff.sort(), QStringLiteral("Code ASC,Name DESC"));
    GridTitleSort(grid.get(), &a);   // the first term flips in place
    QCOMPARE(m_data->staff.sort(), QStringLiteral("Code DESC,Name DESC"));
    QCOMPARE(a.caption(), QStringLiteral("职员编号▽"));
    QCOMPARE(b.caption(), QStringLiteral("姓名▽"));
    // Code's third state drops its own term and leaves Name DESC as the whole sort.
    GridTitleSort(grid.get(), &a);
    QCOMPARE(m_data->staff.sort(), QStringLiteral("Name DESC"));
}

void TstGridTitleSort::titleSortCaptions_data()
{
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QStringList>("afterClicks");
    // Only a marker at the very end of the caption is treated as the sort marker; one inside the
    // name is kept as text.
    QTest::newRow("marker inside the name stays") << "A△B" << QStringList{"A△B△", "A△B▽", "A△B"};
    // A caption that already ends in △ does not get a second one on the first click.
    QTest::newRow("no second marker") << "X△" << QStringList{"X△", "X▽", "X"};
    // Surrounding blanks are trimmed before the marker is added and are not restored at the end of
    // the cycle.
    QTest::newRow("blanks trimmed") << " Y " << QStringList{"Y△", "Y▽", "Y"};
}

void TstGridTitleSort::titleSortCaptions()
{
    QFETCH(QString, caption);
    QFETCH(QStringList, afterClicks);
    auto grid = makeGrid(m_data->staff);
    GridColumn &column = grid->column(1);
    column.setCaption(caption);
    for (const QString &expected : afterClicks) {
        GridTitleSort(grid.get(), &column);
        QCOMPARE(column.caption(), expected);
    }
}

void TstGridTitleSort::titleSortMatchesWholeFieldNames_data()
{
    QTest::addColumn<QString>("initialSort");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QStringList>("afterClicks");
    // KSRQ is the tail of FWKSRQ; only a match on the whole field name gives these sorts, where
    // the existing term is never flipped or dropped.
    QTest::newRow("KSRQ beside FWKSRQ") << "FWKSRQ DESC" << "KSRQ"
                                        << QStringList{"FWKSRQ DESC,KSRQ ASC", "FWKSRQ DESC,KSRQ DESC", "FWKSRQ DESC"};
    QTest::newRow("FWKSRQ beside KSRQ") << "KSRQ DESC" << "FWKSRQ"
                                        << QStringList{"KSRQ DESC,FWKSRQ ASC", "KSRQ DESC,FWKSRQ DESC", "KSRQ DESC"};
}

void TstGridTitleSort::titleSortMatchesWholeFieldNames()
{
    QFETCH(QString, initialSort);
    QFETCH(QString, field);
    QFETCH(QStringList, afterClicks);
    // The sort is set before the grid is built, so the grid starts from an order it did not make.
    m_data->staff.setSort(initialSort);
    auto grid = makeGrid(m_data->staff);
    GridColumn *column = grid->columnByField(field);
    QVERIFY(column);
    for (const QString &expected : afterClicks) {
        GridTitleSort(grid.get(), column);
        QCOMPARE(m_data->staff.sort(), expected);
    }
}

// GridTitleSort must leave the sort and every column title alone for a calculated column, a blob
// column, a caller that is not a grid and a closed data set.
void TstGridTitleSort::titleSortLeavesUnsortableColumns()
{
    auto grid = makeGrid(m_data->staff);
    QObject notAGrid;
    GridColumn *calculated = grid->columnByField(QStringLiteral("xh"));
    GridColumn *blob = grid->columnByField(QStringLiteral("Photo"));
    GridColumn *code = grid->columnByField(QStringLiteral("Code"));
    QVERIFY(calculated && blob && code);
    GridTitleSort(grid.get(), calculated);
    GridTitleSort(grid.get(), blob);
    // A plain QObject as the first argument stands for a caller that is not a DataGrid.
    GridTitleSort(&notAGrid, code);
    // Closed before the last call, so only the Code column meets a closed data set.
    m_data->staff.close();
    GridTitleSort(grid.get(), code);
    for (const GridColumn *c : {calculated, blob, code}) {
        QCOMPARE(c->tag(), 0);
        QVERIFY(!c->caption().endsWith(QStringLiteral("△")));
        // An invalid colour means the title colour was never set, which is stricter than the black
        // a finished cycle leaves.
        QVERIFY(!c->titleColor().isValid());
    }
    QCOMPARE(m_data->staff.sort(), QString());
}

// A window that sorts otherwise, or a reopen with other columns that drops terms, changes the
// sort behind the markers' back.
void TstGridTitleSort::titleMarkersFollowTheSort()
{
    auto grid = makeGrid(m_data->staff);
    GridColumn &code = *grid->columnByField(QStringLiteral("Code"));
    GridColumn &name = *grid->columnByField(QStringLiteral("Name"));
    GridColumn &age = *grid->columnByField(QStringLiteral("Age"));
    // A grid the title sort never ordered keeps its plain captions.
    m_data->staff.setSort(QStringLiteral("Name DESC"));
    QCOMPARE(name.caption(), QStringLiteral("姓名"));
    QCOMPARE(name.tag(), 0);

    // The first title sort goes on from the existing Name DESC term: Age is appended, and Name,
    // sorted elsewhere, now gets its ▽ marker and tag 2 as well.
    GridTitleSort(grid.get(), &age);
    QCOMPARE(m_data->staff.sort(), QStringLiteral("Name DESC,Age ASC"));
    QCOMPARE(name.caption(), QStringLiteral("姓名▽"));
    QCOMPARE(name.tag(), 2);
    QCOMPARE(age.caption(), QStringLiteral("年龄△"));

    // Set in lower case; the markers follow it as Code descending, and the Age and Name markers,
    // whose terms are gone, are cleared.
    m_data->staff.setSort(QStringLiteral("code desc"));
    QCOMPARE(age.caption(), QStringLiteral("年龄"));
    QCOMPARE(age.tag(), 0);
    QCOMPARE(age.titleColor(), QColor(0, 0, 0));
    QCOMPARE(name.caption(), QStringLiteral("姓名"));
    QCOMPARE(name.tag(), 0);
    QCOMPARE(code.caption(), QStringLiteral("职员编号▽"));
    QCOMPARE(code.titleColor(), QColor(0, 0, 128));
    QCOMPARE(code.tag(), 2);

    // The next click goes on from the sort as it is: descending → none.
    GridTitleSort(grid.get(), &code);
    QCOMPARE(m_data->staff.sort(), QString());
    QCOMPARE(code.caption(), QStringLiteral("职员编号"));
    QCOMPARE(code.tag(), 0);
}

void TstGridTitleSort::lookupColumnSortsByShownValue()
{
    auto grid = makeGrid(m_data->staff);
    grid->setAutoSortMarking(true);
    // click takes the grid column index, found here from the DeptName column.
    click(*grid, grid->columnByField(QStringLiteral("DeptName"))->index());
    QCOMPARE(m_data->staff.sort(), QStringLiteral("DeptName ASC"));
    QStringList names;
    for (int r = 0; r < m_data->staff.count(); ++r)
        names.append(grid->cellText(r, grid->columnByField(QStringLiteral("DeptName"))->index()));
    // The displayed department names of all rows, in row order after the DeptName ASC sort; two
    // rows share the last name.
    QCOMPARE(names, (QStringList{"办公室", "财务部", "人事部", "人事部"}));
}

QTEST_MAIN(TstGridTitleSort)
#include "tst_grid_title_sort.moc"
