/*
 * Drives the report engine end to end with in-memory datasets. Each test fills MemorySource
 * objects, binds them to named links through TestLinks or a ReportDataLink, and lays out a
 * ReportTemplate of bands and objects. It then builds the document with Report::prepareReport or
 * ReportBuilder::build and compares the printed texts, rectangles or images. Master and detail
 * lists are tied by afterScroll callbacks that re-filter the detail source whenever the master row
 * changes. Links are added and the template is set on the Report before prepareReport runs.
 * Positions are in tenths of a millimetre: the A4 page is 2970 high and the default margins are
 * 100.
 */
#include "memory_source.h"
#include "report_builder.h"
#include "report_expression.h"
#include "report_test_helpers.h"

#include <QBuffer>
#include <QImage>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

using T = ReportBand::Type;

// QtTest runs every private slot as a test; a slot ending in _data supplies the rows that the slot
// of the same name without the suffix is run against, once per row.
class TstReportBuilder : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void expressions_data();
    void expressions();
    void masterPrintsOnlyItsOwnDetails();
    void linksOnOneDatasetFollowItsOrderAndFilter();
    void rowsSpreadOverPagesWithPageCount();
    void memoTallerThanAPageContinues();
    void paddingKeepsTheLinesOffTheEdges_data();
    void paddingKeepsTheLinesOffTheEdges();
    void groupFootersReadTheirOwnGroup();
    void variablesAnsweredByTheRightObject();
    void missingTemplateShowsNothingAndForgetsThePrevious();
    void pictureFieldGivesAnImageOfItsSize();
    void totalsPerGroupPageAndReport();
    void totalsInHeadersAndDetailLists();
    void conditionsHideObjectsAndBands();
    void emptyFieldShrinksItsLineAway();
    void lineNumbersCountPrintedRows();
    void detailTitlesKeepWithTheirRowsAndRepeat_data();
    void detailTitlesKeepWithTheirRowsAndRepeat();
};

// Each row gives the text of one title object, its format string and the single text the built
// document must contain. The variable handler only answers "dwmc", and the dataset has one row
// whose fields are named below.
void TstReportBuilder::expressions_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("expected");
    QTest::newRow("field and variable") << "[L.Name] of [dwmc]" << "" << "张三 of 总公司";
    QTest::newRow("field name ignores case") << "[L.NAME]" << "" << "张三";
    // The handler compares names exactly, so "DWMC" gets an invalid QVariant and prints as
    // nothing, unlike field names.
    QTest::newRow("variable names are exact") << "<[DWMC]>" << "" << "<>";
    QTest::newRow("unknown link prints empty") << "<[X.Name]>" << "" << "<>";
    // A field the dataset lacks prints marked, as an expression that cannot be parsed does.
    QTest::newRow("unknown field is marked") << "<[L.Nope]>" << "" << "<※[L.Nope]>";
    // An unknown field inside a function call marks the whole bracket, while the following valid
    // bracket still prints.
    QTest::newRow("unknown field inside a call") << "[IF(L.Nope = '', 'a', 'b')] [L.Name]" << ""
                                                 << "※[IF(L.Nope = '', 'a', 'b')] 张三";
    QTest::newRow("unparsable") << "<[L.Name +]>" << "" << "<※[L.Name +]>";
    // A doubled opening bracket prints one literal bracket and starts no expression.
    QTest::newRow("literal bracket") << "[[L.Name] [[x]" << "" << "[L.Name] [x]";
    QTest::newRow("unclosed bracket stays") << "a[b" << "" << "a[b";
    // Born holds ISO date text, not a QDate, yet the date format is still applied to it.
    QTest::newRow("iso date text with date format") << "[L.Born]" << "yyyy年MM月dd日" << "1980年03月07日";
    QTest::newRow("date without format") << "[L.Joined]" << "" << "2001-09-01";
    QTest::newRow("grouped number") << "[L.Pay]" << "#,##0.00" << "1,234,567.50";
    QTest::newRow("number with text around") << "[L.Pay]" << "¥0.0元" << "¥1234567.5元";
    // -0.01 under "0.0" must print "0.0", so no minus sign is kept when the value rounds to zero.
    QTest::newRow("negative rounds to zero") << "[L.Small]" << "0.0" << "0.0";
    // A number format leaves text that is not a number unchanged.
    QTest::newRow("text under number format") << "[L.Name]" << "0.00" << "张三";
    // A byte array field, which a picture object would use, prints nothing in a text object.
    QTest::newRow("blob prints nothing") << "<[L.Blob]>" << "" << "<>";
}

// Builds directly with ReportBuilder rather than through Report: the environment carries the link
// list and a variable callback. A one-band template holds only the text under test, so
// documentTexts has exactly one entry.
void TstReportBuilder::expressions()
{
    QFETCH(QString, text);
    QFETCH(QString, format);
    QFETCH(QString, expected);
    MemorySource source({ "Name", "Born", "Joined", "Pay", "Small", "Blob" },
                        { { QStringLiteral("张三"), QStringLiteral("1980-03-07"), QDate(2001, 9, 1), 1234567.5,
                            -0.01, QByteArray("\xff\xd8") } });
    ReportDataLink link(QStringLiteral("L"));
    link.setSource(&source);
    ReportTemplate t;
    t.bands = { band(T::ReportTitle, 100, {}, { textObject(0, 0, 1800, 100, text) }) };
    // The format is set on the object after band() builds it, because textObject takes no format.
    t.bands[0].objects[0].format = format;
    ReportBuilder::Environment env;
    env.links = { &link };
    env.variables = [](const QString &name) {
        return name == QLatin1String("dwmc") ? QVariant(QStringLiteral("总公司")) : QVariant();
    };
    const ReportDocument doc = ReportBuilder(t, env).build();
    QCOMPARE(documentTexts(doc), QStringList{ expected });
}

// Checks that each master row prints only its own detail rows, with the detail header repeated per
// master. It also checks that the detail line number restarts at 1 for every master.
void TstReportBuilder::masterPrintsOnlyItsOwnDetails()
{
    // The window's after-scroll handler filters the work history to the current staff member.
    MemorySource staff({ "Id", "XM" }, { { "1", "甲" }, { "2", "乙" }, { "3", "丙" } });
    MemorySource history({ "StafferId", "Item" },
                         { { "2", "乙-a" }, { "1", "甲-a" }, { "3", "丙-a" }, { "1", "甲-b" }, { "3", "丙-b" } });
    // Each time the staff cursor moves, the history source is re-filtered to that staff member's
    // rows. The field is read as "id", so this lookup relies on field names ignoring case.
    staff.afterScroll = [&] {
        const QVariant id = staff.value(QStringLiteral("id"));
        history.setFilter([id](const QVariantList &row) { return row.at(0) == id; });
    };
    // Row 4 is the last of the five history rows, so a report that did not rewind the detail list
    // would miss rows.
    history.moveTo(4);   // left somewhere in the middle: the report starts each list from its first row
    TestLinks links;
    links["MyRMDBDataSet"]->setSource(&staff);
    links["gzjlRMDBDataSet"]->setSource(&history);
    Report report(QStringLiteral("MyRMReport"));
    links.addTo(report);
    ReportTemplate t;
    t.bands = { band(T::MasterData, 60, "MyRMDBDataSet", { textObject(0, 0, 600, 60, "M [MyRMDBDataSet.XM]") }),
                band(T::DetailHeader, 60, {}, { textObject(0, 0, 600, 60, "head") }),
                band(T::DetailData, 60, "gzjlRMDBDataSet", { textObject(100, 0, 600, 60, "[行号]. [gzjlRMDBDataSet.Item]") }) };
    report.setReportTemplate(t);

    const ReportDocument doc = report.prepareReport();
    QCOMPARE(documentTexts(doc), (QStringList{ "M 甲", "head", "1. 甲-a", "2. 甲-b",
                                               "M 乙", "head", "1. 乙-a",
                                               "M 丙", "head", "1. 丙-a", "2. 丙-b" }));
    // The master ends past its last row, and the test expects three scrolls for the three staff
    // rows.
    QVERIFY(staff.eof());   // the master is left at its end
    QCOMPARE(staff.scrolls, 3);
}

// Six links share one source, so reading a field through any of them gives the row the walking
// link is on. The filter drops the "hidden" row for all of them at once.
void TstReportBuilder::linksOnOneDatasetFollowItsOrderAndFilter()
{
    // A record window binds six links to its one query; the template may use any of them.
    MemorySource records({ "A", "B" }, { { "r1", 1 }, { "r2", 2 }, { "hidden", 3 }, { "r4", 4 } });
    records.setFilter([](const QVariantList &row) { return row.at(0) != QVariant("hidden"); });
    TestLinks links;
    for (const char *name : { "MyRMDBDataSet", "shgxRMDBDataSet", "jyjlRMDBDataSet", "gzjlRMDBDataSet",
                              "TJJLRMDBDataSet", "PXJLRMDBDataSet" })
        links[QString::fromLatin1(name)]->setSource(&records);
    Report report(QStringLiteral("MyRMGridReport"));
    links.addTo(report);
    ReportTemplate t;
    // The band walks jyjlRMDBDataSet while its text reads three other links. The lower-case "a"
    // works because field names ignore case.
    t.bands = { band(T::MasterData, 60, "jyjlRMDBDataSet",
                     { textObject(0, 0, 1500, 60, "[MyRMDBDataSet.A]|[PXJLRMDBDataSet.B]|[shgxRMDBDataSet.a]") }) };
    report.setReportTemplate(t);
    QCOMPARE(documentTexts(report.prepareReport()), (QStringList{ "r1|1|r1", "r2|2|r2", "r4|4|r4" }));
}

// With 60 rows and 25 fitting per page, the rows must split 25, 25 and 10 over 3 pages. The
// footer's total page count must already be 3 on page 1.
void TstReportBuilder::rowsSpreadOverPagesWithPageCount()
{
    QList<QVariantList> rows;
    for (int i = 1; i <= 60; ++i)
        rows.append({ QStringLiteral("行%1").arg(i) });
    MemorySource source({ "Name" }, rows);
    TestLinks links;
    links["MyRMDBDataSet"]->setSource(&source);
    Report report(QStringLiteral("MyRMGridReport"));
    links.addTo(report);
    // A4 with 10 mm margins leaves 277 mm; a 10 mm header and footer leave 257 mm, 25 rows of 10 mm.
    ReportTemplate t;
    t.bands = { band(T::PageHeader, 100, {}, { textObject(0, 0, 1000, 100, "表头") }),
                band(T::MasterData, 100, "MyRMDBDataSet", { textObject(0, 0, 1000, 100, "[MyRMDBDataSet.Name]") }),
                band(T::PageFooter, 100, {}, { textObject(0, 0, 1000, 100, "第[页码]页 共[总页数]页") }) };
    report.setReportTemplate(t);
    const ReportDocument doc = report.prepareReport();
    QCOMPARE(doc.pageCount(), 3);
    const QList<int> rowsPerPage = { 25, 25, 10 };
    int next = 1;
    // Each page must be header, its share of rows in order, then its own footer; the running
    // counter next carries the row number across pages.
    for (int p = 0; p < 3; ++p) {
        QStringList expected{ "表头" };
        for (int i = 0; i < rowsPerPage.at(p); ++i)
            expected.append(QStringLiteral("行%1").arg(next++));
        expected.append(QStringLiteral("第%1页 共3页").arg(p + 1));
        QCOMPARE(pageTexts(doc.pages.at(p)), expected);
        // 2970 - 100 is the bottom margin line; 0.01 allows for floating-point rounding.
        for (const ReportPrimitive &prim : doc.pages.at(p).primitives)
            QVERIFY(prim.rect.bottom() <= 2970 - 100 + 0.01);
    }
}

// The first row's memo has 150 lines, more than one page can hold, so its stretching cell must
// continue onto later pages. Each page still gets the page header, and the second row follows the
// memo on the last page.
void TstReportBuilder::memoTallerThanAPageContinues()
{
    QStringList lines;
    for (int i = 1; i <= 150; ++i)
        lines.append(QStringLiteral("简历第%1行").arg(i));
    MemorySource source({ "Name", "Memo" }, { { "甲", lines.join('\n') }, { "乙", "短" } });
    TestLinks links;
    links["MyRMDBDataSet"]->setSource(&source);
    Report report(QStringLiteral("MyRMReport"));
    links.addTo(report);
    // Placed at x 300, the memo lands at 400 on the page after the 100 left margin; this is what
    // the left() < 399 filter below relies on.
    ReportObject memo = textObject(300, 0, 1500, 60, "[MyRMDBDataSet.Memo]");
    memo.stretch = true;
    memo.frame = ReportObject::FrameAll;
    ReportTemplate t;
    t.bands = { band(T::PageHeader, 100, {}, { textObject(0, 0, 1000, 100, "表头") }),
                band(T::MasterData, 60, "MyRMDBDataSet", { textObject(0, 0, 300, 60, "[MyRMDBDataSet.Name]"), memo }) };
    report.setReportTemplate(t);
    const ReportDocument doc = report.prepareReport();
    QVERIFY2(doc.pageCount() >= 3, qPrintable(QString::number(doc.pageCount())));

    // Every line arrives once, in order, inside the printable area of some page.
    QStringList printed;
    for (const ReportPage &page : doc.pages) {
        for (const ReportPrimitive &p : page.primitives) {
            // Skips images and the name column (x 100 on the page), leaving only memo pieces; 399
            // rather than 400 allows for rounding.
            if (p.kind != ReportPrimitive::Kind::Text || p.rect.left() < 399)
                continue;
            // Every memo piece must sit between the page header (height 100 below the 100 top
            // margin starts at 200, but the check only requires 100) and the bottom margin line at
            // 2870.
            QVERIFY(p.rect.top() >= 100 && p.rect.bottom() <= 2870 + 0.01);
            for (const ReportPrimitive::TextLine &l : p.lines) {
                QVERIFY(l.rect.bottom() <= p.rect.bottom() + 0.01);
                printed.append(l.text);
            }
        }
    }
    // Concatenating the lines of all memo pieces must give back the 150 lines and then the second
    // row's short memo, so no line is lost or repeated at a page break.
    QCOMPARE(printed, lines + QStringList{ "短" });
    QCOMPARE(pageTexts(doc.pages.first()).first(), QStringLiteral("表头"));
    QCOMPARE(pageTexts(doc.pages.last()).first(), QStringLiteral("表头"));
    QVERIFY(pageTexts(doc.pages.last()).contains(QStringLiteral("乙")));
}

// A padding of -1 selects the engine's default, which the row says is 5 at the sides and 2 above
// and below; a padding of 10 applies 10 on every side.
void TstReportBuilder::paddingKeepsTheLinesOffTheEdges_data()
{
    QTest::addColumn<int>("padding");
    QTest::addColumn<double>("x");   // the room on the left and right
    QTest::addColumn<double>("y");   // above and below
    QTest::newRow("the engine's own") << -1 << 5.0 << 2.0;
    QTest::newRow("a cell's own") << 10 << 10.0 << 10.0;
}

// A long text wraps within its padding and its stretching cell grows to hold the lines and the
// padding above and below them.
void TstReportBuilder::paddingKeepsTheLinesOffTheEdges()
{
    QFETCH(int, padding);
    QFETCH(double, x);
    QFETCH(double, y);
    // Forty copies of one wide character give a text far wider than the 400-wide cell, so it must
    // wrap.
    MemorySource source({ "Memo" }, { { QString(40, QChar(0x6587)) } });
    TestLinks links;
    links["MyRMDBDataSet"]->setSource(&source);
    Report report(QStringLiteral("MyRMReport"));
    links.addTo(report);
    ReportObject cell = textObject(100, 0, 400, 60, "[MyRMDBDataSet.Memo]");
    cell.wordWrap = true;
    cell.stretch = true;
    cell.frame = ReportObject::FrameAll;
    cell.padding = padding;
    ReportTemplate t;
    t.bands = { band(T::MasterData, 60, "MyRMDBDataSet", { cell }) };
    report.setReportTemplate(t);
    const ReportDocument doc = report.prepareReport();
    QCOMPARE(doc.pageCount(), 1);
    const ReportPrimitive &p = doc.pages.first().primitives.first();
    QVERIFY(p.lines.size() > 1);
    double lines = 0;
    for (const ReportPrimitive::TextLine &l : p.lines) {
        QCOMPARE(l.rect.left(), p.rect.left() + x);
        QCOMPARE(l.rect.width(), p.rect.width() - 2 * x);
        lines += l.rect.height();
    }
    QCOMPARE(p.lines.first().rect.top(), p.rect.top() + y);
    // The stretched cell must be exactly its lines plus y above and below, so for the default
    // padding it is the sum of the line heights plus 4.
    QCOMPARE(p.rect.height(), lines + 2 * y);
    // Removing the line breaks must give back the original text, so wrapping only splits the text
    // and drops no character.
    QCOMPARE(p.text().remove(QLatin1Char('\n')), QString(40, QChar(0x6587)));
}

// The group header's condition is the department, so a new group starts when that value changes
// between consecutive rows. The footer must still see the last row of its own group, not the first
// row of the next.
void TstReportBuilder::groupFootersReadTheirOwnGroup()
{
    MemorySource source({ "Dept", "Name" },
                        { { "办公室", "甲" }, { "办公室", "乙" }, { "车间", "丙" }, { "仓库", "丁" }, { "仓库", "戊" } });
    TestLinks links;
    links["MyRMDBDataSet"]->setSource(&source);
    Report report(QStringLiteral("MyRMReport"));
    links.addTo(report);
    ReportTemplate t;
    t.bands = { band(T::GroupHeader, 60, {}, { textObject(0, 0, 800, 60, "<[MyRMDBDataSet.Dept]>") }),
                band(T::MasterData, 60, "MyRMDBDataSet", { textObject(100, 0, 800, 60, "[行号] [MyRMDBDataSet.Name]") }),
                band(T::GroupFooter, 60, {}, { textObject(0, 0, 800, 60, "</[MyRMDBDataSet.Dept] [MyRMDBDataSet.Name]>") }),
                band(T::ReportSummary, 60, {}, { textObject(0, 0, 800, 60, "共[行号]人") }) };
    // Bands are indexed in the order given, so index 0 is the GroupHeader.
    t.bands[0].condition = QStringLiteral("[MyRMDBDataSet.Dept]");
    report.setReportTemplate(t);
    // Footers show 乙, 丙 and 戊, the last name of each group. [行号] keeps counting across groups, and
    // the summary's 5 is the count of printed rows.
    QCOMPARE(documentTexts(report.prepareReport()),
             (QStringList{ "<办公室>", "1 甲", "2 乙", "</办公室 乙>", "<车间>", "3 丙", "</车间 丙>",
                           "<仓库>", "4 丁", "5 戊", "</仓库 戊>", "共5人" }));
}

// The same template runs on two Report objects with different value handlers. Each prints only the
// variables its own handler answers, while the date and time come from the injected clock.
void TstReportBuilder::variablesAnsweredByTheRightObject()
{
    // As the application answers them: "dwmc" on both objects, "cxrq" on the grid report only.
    const QString orgName = QStringLiteral("某某公司");
    const QString queryDate = QStringLiteral("2024-01-01至2024-12-31");
    Report archive(QStringLiteral("MyRMReport"));
    Report grid(QStringLiteral("MyRMGridReport"));
    archive.setValueHandler([&](const QString &name) {
        return name == QLatin1String("dwmc") ? QVariant(orgName) : QVariant();
    });
    grid.setValueHandler([&](const QString &name) {
        if (name == QLatin1String("dwmc"))
            return QVariant(orgName);
        if (name == QLatin1String("cxrq"))
            return QVariant(queryDate);
        return QVariant();
    });
    const QDateTime fixed(QDate(2024, 5, 6), QTime(7, 8, 9));
    ReportTemplate t;
    t.bands = { band(T::ReportTitle, 100, {}, { textObject(0, 0, 1800, 100, "[dwmc]|[cxrq]|[Dwmc]|[日期]|[时间]") }) };
    // A fixed clock makes [日期] and [时间] print 2024-05-06 and 07:08:09 on every run.
    for (Report *r : { &archive, &grid }) {
        r->setClock([fixed] { return fixed; });
        r->setReportTemplate(t);
    }
    // [cxrq] is unanswered on the archive report and [Dwmc] differs in case, so both print empty
    // and leave adjacent separators.
    QCOMPARE(documentTexts(archive.prepareReport()),
             QStringList{ orgName + "|||2024-05-06|07:08:09" });
    QCOMPARE(documentTexts(grid.prepareReport()),
             QStringList{ orgName + "|" + queryDate + "||2024-05-06|07:08:09" });
}

// Loading a template that is missing, or a file that is not a template, must fail and clear the
// one loaded before. The report is then empty, and showing it only reports the problem.
void TstReportBuilder::missingTemplateShowsNothingAndForgetsThePrevious()
{
    QTemporaryDir dir;
    ReportTemplate card;
    card.bands = { band(T::ReportTitle, 100, {}, { textObject(0, 0, 1000, 100, "工作证") }) };
    QString error;
    // Saves a real template under the .rmf extension so that a later load by base name can find
    // it.
    QVERIFY(card.saveFile(dir.filePath("hxgzz.rmf"), &error));

    Report report(QStringLiteral("MyRMReport"));
    QStringList messages;
    report.setMessageHandler([&](const QString &text) { messages.append(text); });
    QVERIFY(report.LoadFromFile(dir.filePath("hxgzz")));   // ".rmf" is added
    QCOMPARE(documentTexts(report.prepareReport()), QStringList{ "工作证" });

    // The failed load still records the full name with .rmf added and leaves the report unloaded.
    // prepareReport must then give an empty document rather than the earlier card.
    QVERIFY(!report.LoadFromFile(dir.filePath("StafferDA")));
    QCOMPARE(report.fileName(), dir.filePath("StafferDA.rmf"));
    QVERIFY(!report.isLoaded());
    QVERIFY(report.prepareReport().isEmpty());

    // Showing says which file is missing and opens no preview.
    bool previewOpened = false;
    // Queued before ShowReport: if a modal preview opened, this runs inside its event loop,
    // records it and closes it so the test cannot hang.
    QTimer::singleShot(0, this, [&] {
        if (QWidget *modal = QApplication::activeModalWidget()) {
            previewOpened = true;
            modal->close();
        }
    });
    report.ShowReport();
    // If ShowReport returned without a modal loop, this runs the queued check so previewOpened
    // reflects what happened.
    QCoreApplication::processEvents();
    QVERIFY(!previewOpened);
    QCOMPARE(messages.size(), 1);
    // The message must name the missing file in the platform's native path form.
    QVERIFY2(messages.first().contains(QDir::toNativeSeparators(dir.filePath("StafferDA.rmf"))),
             qPrintable(messages.first()));

    // A file that is there but is no template is not taken either.
    QFile junk(dir.filePath("KHJL.rls"));
    QVERIFY(junk.open(QIODevice::WriteOnly));
    junk.write("not a template");
    junk.close();
    // Loads a good template first, so the failed load of the junk file must also drop it; the .rls
    // name is used as given.
    QVERIFY(report.LoadFromFile(dir.filePath("hxgzz.rmf")));
    QVERIFY(!report.LoadFromFile(dir.filePath("KHJL.rls")));
    QVERIFY(report.prepareReport().isEmpty());
    QVERIFY(report.loadError().contains(QStringLiteral("KHJL.rls")));
}

// A picture object whose source names a byte-array field holding a JPEG yields an Image primitive
// decoded to the photo's own pixel size. It is placed at the object's rectangle offset by the page
// margins.
void TstReportBuilder::pictureFieldGivesAnImageOfItsSize()
{
    QImage photo(40, 30, QImage::Format_RGB32);
    photo.fill(Qt::darkRed);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    // Encodes a 40 by 30 image as JPEG into a byte array to serve as the photo field.
    QVERIFY(photo.save(&buffer, "JPG"));

    MemorySource staff({ "Id" }, { { "1" }, { "2" } });
    // The second photo is a null QByteArray, typed but with no value, which must produce no image
    // at all.
    MemorySource photos({ "Id", "Photo" }, { { "1", jpeg }, { "2", QVariant(QMetaType(QMetaType::QByteArray)) } });
    // The photo source has no band of its own, so this filter is what keeps its current row on the
    // staff member being printed.
    staff.afterScroll = [&] {
        const QVariant id = staff.value(QStringLiteral("Id"));
        photos.setFilter([id](const QVariantList &row) { return row.at(0) == id; });
    };
    TestLinks links;
    links["MyRMDBDataSet"]->setSource(&staff);
    links["PhotoDBDataSet"]->setSource(&photos);   // no band walks it: read at its current row
    Report report(QStringLiteral("MyRMReport"));
    links.addTo(report);
    ReportObject picture;
    picture.kind = ReportObject::Kind::Picture;
    picture.setRect(QRect(100, 50, 300, 400));
    picture.source = QStringLiteral("[PhotoDBDataSet.Photo]");
    ReportTemplate t;
    t.bands = { band(T::MasterData, 500, "MyRMDBDataSet", { picture }) };
    report.setReportTemplate(t);

    const ReportDocument doc = report.prepareReport();
    QList<ReportPrimitive> images;
    for (const ReportPrimitive &p : doc.pages.first().primitives) {
        if (p.kind == ReportPrimitive::Kind::Image)
            images.append(p);
    }
    QCOMPARE(images.size(), 1);   // the second staff member's null photo gives nothing
    // Object rect (100, 50) plus left and top margins of 100 gives (200, 150); the size stays the
    // object's 300 by 400.
    QCOMPARE(images.first().rect, QRectF(100 + 100, 100 + 50, 300, 400));
    QCOMPARE(images.first().image.size(), QSize(40, 30));
}

namespace {

// Finds label immediately followed by an optionally negative run of digits and dots and returns
// that number, or NaN when the label is absent or not followed by a number. For example, "小计105
// 人数2" with label "小计" gives 105, and "行 累计10" with label "行" gives NaN.
double numberAfter(const QString &text, const QString &label)
{
    const QRegularExpression re(QRegularExpression::escape(label) + QStringLiteral("(-?[0-9.]+)"));
    const QRegularExpressionMatch m = re.match(text);
    return m.hasMatch() ? m.captured(1).toDouble() : qQNaN();
}

} // namespace

// 42 rows over two departments, 30 then 12, with every seventh pay null; every non-null pay is i *
// 10 + i % 3. The test replays the printed rows and recomputes each total, so the engine's group,
// page, running and report totals are checked against the same rows.
void TstReportBuilder::totalsPerGroupPageAndReport()
{
    // Two departments; the first runs over two pages. Pays are uneven so that any row counted
    // in the wrong place changes a sum.
    QList<QVariantList> rows;
    for (int i = 1; i <= 42; ++i)
        rows.append({ i <= 30 ? QStringLiteral("办公室") : QStringLiteral("车间"), QStringLiteral("人%1").arg(i),
                      i % 7 == 0 ? QVariant() : QVariant(i * 10 + (i % 3)) });
    MemorySource source({ "Dept", "Name", "Pay" }, rows);
    TestLinks links;
    links["MyRMDBDataSet"]->setSource(&source);
    Report report(QStringLiteral("MyRMReport"));
    links.addTo(report);
    const auto line = [](const QString &text) { return textObject(0, 0, 1800, 100, text); };
    ReportTemplate t;
    // SUM with a second argument names a different running total: '承前页' carries the sum of earlier
    // pages into the header, '累计' the sum up to the current page's end.
    t.bands = { band(T::ReportTitle, 100, {}, { line("总计[SUM(MyRMDBDataSet.Pay)] 共[COUNT()]人") }),
                band(T::PageHeader, 100, {}, { line("承前页[SUM(MyRMDBDataSet.Pay, '承前页')] 页内[COUNT()]行") }),
                band(T::GroupHeader, 100, {}, { line("部门[MyRMDBDataSet.Dept]") }),
                band(T::MasterData, 100, "MyRMDBDataSet",
                     { line("行[MyRMDBDataSet.Pay] 累计[SUM(MyRMDBDataSet.Pay)]") }),
                band(T::GroupFooter, 100, {},
                     { line("小计[SUM(MyRMDBDataSet.Pay)] 人数[COUNT()] 有薪[COUNT(MyRMDBDataSet.Pay)] "
                            "平均[AVG(MyRMDBDataSet.Pay)] 最低[MIN(MyRMDBDataSet.Pay)] 最高[MAX(MyRMDBDataSet.Pay)]") }),
                band(T::ReportSummary, 100, {}, { line("合计[SUM(MyRMDBDataSet.Pay)]") }),
                band(T::PageFooter, 100, {},
                     { line("本页[SUM(MyRMDBDataSet.Pay)] 行数[COUNT()] 过次页[SUM(MyRMDBDataSet.Pay, '累计')]") }) };
    t.bands[2].condition = QStringLiteral("[MyRMDBDataSet.Dept]");
    report.setReportTemplate(t);
    const ReportDocument doc = report.prepareReport();
    QVERIFY(doc.pageCount() >= 2);

    double total = 0;
    double carried = 0;
    QList<double> group;   // the pays of the current group's rows
    int groupsClosed = 0;
    for (const ReportPage &page : doc.pages) {
        const QStringList texts = pageTexts(page);
        // On page 1 the report title comes first, so the page header is text 1; on later pages it
        // is text 0. Its carried sum must equal the total at the end of the previous page, 0 on
        // page 1.
        QCOMPARE(numberAfter(texts.value(&page == &doc.pages.first() ? 1 : 0), "承前页"), carried);
        double pageSum = 0;
        int pageRows = 0;
        for (const QString &text : texts) {
            if (text.startsWith("行")) {
                const double pay = numberAfter(text, "行");
                // A null pay prints no number after "行", so numberAfter gives NaN; it adds 0 to
                // the sums but is still kept in group so the head count includes it.
                const double value = qIsNaN(pay) ? 0 : pay;
                total += value;
                pageSum += value;
                ++pageRows;
                group.append(pay);
                // The row's running SUM must equal every pay printed so far across pages and
                // groups.
                QCOMPARE(numberAfter(text, "累计"), total);
            } else if (text.startsWith("小计")) {
                // Recomputes the group's statistics from the collected pays, skipping nulls. In
                // the first group that leaves 26 paid rows of 30, and the average divides by 26.
                double sum = 0, low = 1e9, high = -1e9;
                int paid = 0;
                for (double pay : group) {
                    if (qIsNaN(pay))
                        continue;
                    sum += pay;
                    low = qMin(low, pay);
                    high = qMax(high, pay);
                    ++paid;
                }
                QCOMPARE(numberAfter(text, "小计"), sum);
                QCOMPARE(numberAfter(text, "人数"), double(group.size()));
                QCOMPARE(numberAfter(text, "有薪"), double(paid));
                QCOMPARE(numberAfter(text, "平均"), sum / paid);
                QCOMPARE(numberAfter(text, "最低"), low);
                QCOMPARE(numberAfter(text, "最高"), high);
                // The first group closed must hold the 30 office rows, the second the 12 workshop
                // rows.
                QCOMPARE(group.size(), groupsClosed == 0 ? 30 : 12);
                group.clear();
                ++groupsClosed;
            } else if (text.startsWith("本页")) {
                QCOMPARE(numberAfter(text, "本页"), pageSum);
                QCOMPARE(numberAfter(text, "行数"), double(pageRows));
                // The page footer's '累计' total must equal the running total through the last row
                // on this page.
                QCOMPARE(numberAfter(text, "过次页"), total);
            } else if (text.startsWith("合计")) {
                QCOMPARE(numberAfter(text, "合计"), total);
            }
        }
        QVERIFY(pageRows > 0);
        // The page header counts its page's rows before they print.
        QCOMPARE(numberAfter(texts.value(&page == &doc.pages.first() ? 1 : 0), "页内"), double(pageRows));
        carried = total;
    }
    QCOMPARE(groupsClosed, 2);
    // The first group breaks across the first two pages.
    QVERIFY(!pageTexts(doc.pages.at(0)).filter(QRegularExpression("^小计")).size());
    // The title, printed before any row, knows the report's total from the first pass.
    QCOMPARE(pageTexts(doc.pages.first()).first(), QStringLiteral("总计%1 共42人").arg(total));
}

void TstReportBuilder::totalsInHeadersAndDetailLists()
{
    // A group header counts its group before printing it; a detail footer totals the
    // detail rows of its own master row; a master footer its section.
    MemorySource staff({ "Id", "Dept" }, { { "1", "甲部" }, { "2", "甲部" }, { "3", "乙部" } });
    // Staff 1 has pays 100 and 5, staff 2 has 20 and staff 3 has 7 and 1. The expected subtotals
    // are 105, 20 and 8, the department totals 125 and 8, and the overall total 133.
    MemorySource pay({ "StafferId", "Amount" }, { { "1", 100 }, { "2", 20 }, { "1", 5 }, { "3", 7 }, { "3", 1 } });
    staff.afterScroll = [&] {
        const QVariant id = staff.value(QStringLiteral("id"));
        pay.setFilter([id](const QVariantList &row) { return row.at(0) == id; });
    };
    TestLinks links;
    links["MyRMDBDataSet"]->setSource(&staff);
    links["gzjlRMDBDataSet"]->setSource(&pay);
    Report report(QStringLiteral("MyRMReport"));
    links.addTo(report);
    ReportTemplate t;
    // COUNT() in the group header must give the group's row count before its rows print: 2 for 甲部,
    // 1 for 乙部.
    t.bands = { band(T::GroupHeader, 60, {}, { textObject(0, 0, 800, 60, "[MyRMDBDataSet.Dept] [COUNT()]人") }),
                band(T::MasterData, 60, "MyRMDBDataSet", { textObject(0, 0, 800, 60, "[MyRMDBDataSet.Id]") }),
                band(T::DetailData, 60, "gzjlRMDBDataSet", { textObject(0, 0, 800, 60, "[gzjlRMDBDataSet.Amount]") }),
                band(T::DetailFooter, 60, {}, { textObject(0, 0, 800, 60, "小计[SUM(gzjlRMDBDataSet.Amount)]") }),
                band(T::GroupFooter, 60, {}, { textObject(0, 0, 800, 60, "部门[SUM(gzjlRMDBDataSet.Amount)]") }),
                band(T::MasterFooter, 60, {}, { textObject(0, 0, 800, 60, "全部[SUM(gzjlRMDBDataSet.Amount)]") }) };
    t.bands[0].condition = QStringLiteral("[MyRMDBDataSet.Dept]");
    report.setReportTemplate(t);
    // Each DetailFooter sums only its own master row's details; GroupFooter sums the details of
    // the whole department; MasterFooter sums all of them.
    QCOMPARE(documentTexts(report.prepareReport()),
             (QStringList{ "甲部 2人", "1", "100", "5", "小计105", "2", "20", "小计20", "部门125",
                           "乙部 1人", "3", "7", "1", "小计8", "部门8", "全部133" }));
}

// Conditions apply at two levels: an object's printIf hides just that object, and a band's printIf
// hides the whole row. They must survive a round trip through the template's XML.
void TstReportBuilder::conditionsHideObjectsAndBands()
{
    MemorySource source({ "Name", "Pay", "State" },
                        { { "甲", 500, "在职" }, { "乙", 90, "离职" }, { "丙", 300, "在职" } });
    TestLinks links;
    links["MyRMDBDataSet"]->setSource(&source);
    Report report(QStringLiteral("MyRMReport"));
    links.addTo(report);
    ReportObject high = textObject(400, 0, 200, 60, "高");
    // Only pays of at least 300 show "高"; shrink lets the hidden object give up its space.
    high.printIf = QStringLiteral("[MyRMDBDataSet.Pay] >= 300");
    high.shrink = true;
    ReportTemplate t;
    t.bands = { band(T::MasterData, 60, "MyRMDBDataSet", { textObject(0, 0, 300, 60, "[MyRMDBDataSet.Name]"), high }),
                band(T::ReportSummary, 60, {}, { textObject(0, 0, 800, 60, "共[COUNT()]人") }),
                band(T::PageFooter, 60, {}, { textObject(0, 0, 800, 60, "页脚") }) };
    // A band condition may name the field without brackets, while the object conditions here use
    // bracketed fields.
    t.bands[0].printIf = QStringLiteral("MyRMDBDataSet.State = '在职'");
    // The page footer prints only from page 2 on; with a single page it never prints.
    t.bands[2].printIf = QStringLiteral("[页码] > 1");
    // Conditions survive the template file.
    ReportTemplate again;
    QString error;
    QVERIFY(again.fromXml(t.toXml(), &error));
    QCOMPARE(again.bands[0].printIf, t.bands[0].printIf);
    QCOMPARE(again.bands[0].objects[1].printIf, high.printIf);
    QVERIFY(again.bands[0].objects[1].shrink);
    // Converting the parsed template back must give the same XML, so no attribute is lost or
    // changed by the round trip.
    QCOMPARE(again.toXml(), t.toXml());
    report.setReportTemplate(again);
    // The hidden row takes no room and counts in no total; the footer's condition fails on page 1.
    const ReportDocument doc = report.prepareReport();
    // 乙 is neither printed nor counted, so COUNT() gives 2; 丙's pay of 300 passes the >= test and
    // prints its "高".
    QCOMPARE(documentTexts(doc), (QStringList{ "甲", "高", "丙", "高", "共2人" }));
    // Exactly five texts on page 1 confirms the page footer did not print.
    QCOMPARE(pageTexts(doc.pages.first()).size(), 5);
}

// The memo line prints only when the memo is non-empty, and when hidden it shrinks so the lines
// below and the next row move up. Both a null and an empty-string memo count as empty.
void TstReportBuilder::emptyFieldShrinksItsLineAway()
{
    MemorySource source({ "Name", "Memo", "Phone" },
                        { { "甲", "备注一", "111" }, { "乙", QVariant(), "222" }, { "丙", "", "333" } });
    TestLinks links;
    links["MyRMDBDataSet"]->setSource(&source);
    Report report(QStringLiteral("MyRMReport"));
    links.addTo(report);
    ReportObject memo = textObject(0, 100, 800, 100, "备注：[MyRMDBDataSet.Memo]");
    memo.printIf = QStringLiteral("[MyRMDBDataSet.Memo] <> ''");
    memo.shrink = true;
    // Empty text so it is left out of the top map below; it spans only 0 to 100, beside the name
    // line and not the memo line.
    ReportObject frame = textObject(900, 0, 100, 100, {});   // beside the first line only
    frame.frame = ReportObject::FrameAll;
    ReportTemplate t;
    t.bands = { band(T::MasterData, 300, "MyRMDBDataSet",
                     { textObject(0, 0, 800, 100, "[MyRMDBDataSet.Name]"), memo, frame,
                       textObject(0, 200, 800, 100, "[MyRMDBDataSet.Phone]") }) };
    // With a top margin of 100, row 1's lines start at 100, 200 and 300, and a 300-high row ends
    // at 400.
    t.page.topMargin = 100;
    report.setReportTemplate(t);
    const ReportDocument doc = report.prepareReport();
    QMap<QString, double> top;
    for (const ReportPrimitive &p : doc.pages.first().primitives) {
        if (p.kind == ReportPrimitive::Kind::Text && !p.text().isEmpty())
            top.insert(p.text(), p.rect.top());
    }
    // Seven distinct non-empty texts: three names, three phones and the one memo that printed.
    QCOMPARE(top.keys().size(), 7);
    QCOMPARE(top.value("备注：备注一"), 200.0);
    QCOMPARE(top.value("111"), 300.0);
    // Without a memo the phone moves up one line and the next row follows at once.
    QCOMPARE(top.value("乙"), 400.0);
    // Row 2 starts at 400 and loses its 100 memo line: its phone moves from 600 up to 500 and the
    // row ends at 600.
    QCOMPARE(top.value("222"), 500.0);
    QCOMPARE(top.value("丙"), 600.0);
    // Row 3's memo is "" and shrinks the same way, so its phone is at 700, not 800.
    QCOMPARE(top.value("333"), 700.0);
}

// [行号] counts printed rows, not data rows, in both the master and the detail list. Staff 2 and
// history item b are hidden by their band conditions and take no number.
void TstReportBuilder::lineNumbersCountPrintedRows()
{
    // A row its condition hides takes no number, in the master list and in a detail list.
    MemorySource staff({ "Id", "State" }, { { "1", "在职" }, { "2", "离职" }, { "3", "在职" }, { "4", "在职" } });
    MemorySource history({ "StafferId", "Item", "Shown" },
                         { { "1", "a", 1 }, { "1", "b", 0 }, { "1", "c", 1 }, { "1", "d", 1 } });
    staff.afterScroll = [&] {
        const QVariant id = staff.value(QStringLiteral("id"));
        history.setFilter([id](const QVariantList &row) { return row.at(0) == id; });
    };
    TestLinks links;
    links["MyRMDBDataSet"]->setSource(&staff);
    links["gzjlRMDBDataSet"]->setSource(&history);
    Report report(QStringLiteral("MyRMReport"));
    links.addTo(report);
    ReportTemplate t;
    t.bands = { band(T::MasterData, 60, "MyRMDBDataSet", { textObject(0, 0, 600, 60, "[行号]号 [MyRMDBDataSet.Id]") }),
                band(T::DetailData, 60, "gzjlRMDBDataSet", { textObject(0, 0, 600, 60, "[行号]. [gzjlRMDBDataSet.Item]") }) };
    t.bands[0].printIf = QStringLiteral("MyRMDBDataSet.State = '在职'");
    // History rows all belong to staff 1, so staff 3 and 4 print with no detail lines. Staff 1's
    // visible items a, c and d number 1 to 3.
    t.bands[1].printIf = QStringLiteral("gzjlRMDBDataSet.Shown = 1");
    report.setReportTemplate(t);
    QCOMPARE(documentTexts(report.prepareReport()),
             (QStringList{ "1号 1", "1. a", "2. c", "3. d", "2号 3", "3号 4" }));
}

// Each row gives the first band's height, the number of detail rows, whether to test master titles
// instead of detail titles, and the texts expected on each page.
void TstReportBuilder::detailTitlesKeepWithTheirRowsAndRepeat_data()
{
    // A4 with 10 mm margins leaves 2770: a list's titles (100) and rows (100 each) under a
    // master band, and a master header's titles above the masters.
    QTest::addColumn<int>("masterHeight");
    QTest::addColumn<int>("rows");
    QTest::addColumn<bool>("masterTitles");
    QTest::addColumn<QList<QStringList>>("pages");
    QStringList rows;
    for (int i = 1; i <= 30; ++i)
        rows.append(QStringLiteral("%1. r%1").arg(i));
    // The titles would stand alone at the foot of page 1: they go over with their row.
    QTest::newRow("titles go with the first row") << 2600 << 3 << false
        << QList<QStringList>{ { "甲" }, QStringList{ "列标题" } + rows.mid(0, 3) };
    // Titles and one row fit: the rest runs on under repeated titles.
    QTest::newRow("titles and one row fit") << 2500 << 3 << false
        << QList<QStringList>{ { "甲", "列标题", "1. r1" }, QStringList{ "列标题" } + rows.mid(1, 2) };
    // A long list runs on under its titles, page after page.
    QTest::newRow("long list repeats its titles") << 100 << 30 << false
        << QList<QStringList>{ QStringList{ "甲", "列标题" } + rows.mid(0, 25), QStringList{ "列标题" } + rows.mid(25) };
    // A master header at the foot of a page goes over with the master row.
    QTest::newRow("master titles go with the first master") << 2600 << 0 << true
        << QList<QStringList>{ { "前言" }, { "主表标题", "甲" } };
}

// Builds one staff member with a given number of history rows and either a detail list under the
// master or a master header under a leading band. It then compares the texts of each page with the
// expected pages.
void TstReportBuilder::detailTitlesKeepWithTheirRowsAndRepeat()
{
    QFETCH(int, masterHeight);
    QFETCH(int, rows);
    QFETCH(bool, masterTitles);
    QFETCH(QList<QStringList>, pages);
    MemorySource staff({ "Id", "XM" }, { { "1", "甲" } });
    QList<QVariantList> items;
    for (int i = 1; i <= rows; ++i)
        items.append({ "1", QStringLiteral("r%1").arg(i) });
    MemorySource history({ "StafferId", "Item" }, items);
    TestLinks links;
    links["MyRMDBDataSet"]->setSource(&staff);
    links["gzjlRMDBDataSet"]->setSource(&history);
    Report report(QStringLiteral("MyRMReport"));
    links.addTo(report);
    ReportTemplate t;
    // In this layout the first MasterData band names no dataset, so it prints once, and the
    // MasterHeader titles the master list that follows it.
    if (masterTitles) {
        t.bands = { band(T::MasterData, masterHeight, {}, { textObject(0, 0, 600, 60, "前言") }),
                    band(T::MasterHeader, 100, {}, { textObject(0, 0, 600, 100, "主表标题") }),
                    band(T::MasterData, 100, "MyRMDBDataSet", { textObject(0, 0, 600, 60, "[MyRMDBDataSet.XM]") }) };
    } else {
        t.bands = { band(T::MasterData, masterHeight, "MyRMDBDataSet", { textObject(0, 0, 600, 60, "[MyRMDBDataSet.XM]") }),
                    band(T::DetailHeader, 100, {}, { textObject(0, 0, 600, 100, "列标题") }),
                    band(T::DetailData, 100, "gzjlRMDBDataSet",
                         { textObject(0, 0, 600, 100, "[行号]. [gzjlRMDBDataSet.Item]") }) };
    }
    report.setReportTemplate(t);
    const ReportDocument doc = report.prepareReport();
    QList<QStringList> got;
    for (const ReportPage &page : doc.pages)
        got.append(pageTexts(page));
    QCOMPARE(got, pages);
}

QTEST_MAIN(TstReportBuilder)
#include "tst_report_builder.moc"
