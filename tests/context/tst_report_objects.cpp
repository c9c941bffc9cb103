/*
 * Tests the shared ReportObjects held by AppContext: a DataSet is bound to a named link, a
 * ReportTemplate built with the band and textObject helpers is set on a report, and the texts of
 * the prepared document are compared with what should print. Links and program globals live in one
 * shared object across all test functions. So every link a test binds is cleared or destroyed
 * before it returns, and globals are reset around the test that sets them. Otherwise a later test
 * would print rows or values left over from an earlier one.
 */
#include "app_context.h"
#include "data_set.h"
#include "program_globals.h"
#include "report_designer.h"
#include "report_field_list.h"
#include "report_objects.h"
#include "report_test_helpers.h"

#include <QtTest>

using T = ReportBand::Type;

class TstReportObjects : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void printsTheDataSetThroughItsOwnNavigation();
    void variablesAnsweredByTheRightObject();
    void closedWindowLeavesItsLinksUnbound();
    void unreadListPrintsWithoutRows();
};

// The report walks the bound dataset itself. Four rows are appended in the order 03, 01, 02, 09;
// the filter drops 09 and the sort orders the rest, so three lines print: 01, 02, 03.
void TstReportObjects::printsTheDataSetThroughItsOwnNavigation()
{
    DataSet staff;
    staff.addField(QStringLiteral("Code"), QMetaType::QString, 10);
    staff.addField(QStringLiteral("Name"), QMetaType::QString, 20);
    staff.openInMemory();
    const QList<QPair<QString, QString>> rows = {{"03", "丙"}, {"01", "甲"}, {"02", "乙"}, {"09", "离职者"}};
    for (const auto &r : rows) {
        staff.append();
        staff.setValue(QStringLiteral("Code"), r.first);
        staff.setValue(QStringLiteral("Name"), r.second);
        staff.post();
    }
    // Filter and sort are set after the rows are posted, so the report must honour the view's
    // current state, not the order of appending.
    staff.setFilter(QStringLiteral("Code <> '09'"));
    staff.setSort(QStringLiteral("Code ASC"));
    int scrolls = 0;
    // Counts the dataset's own scroll signals, which shows the report moved through the rows by
    // the dataset's navigation.
    connect(&staff, &DataSet::afterScroll, this, [&scrolls] { ++scrolls; });

    ReportObjects &reports = AppContext::instance().reports();
    reports.bind(reports.MyRMDBDataSet, &staff);
    ReportTemplate t;
    // The template writes NAME in upper case while the field is Name; the expected "01 甲" shows
    // that field names in brackets are matched regardless of case.
    t.bands = {band(T::MasterData, 60, QStringLiteral("MyRMDBDataSet"),
                    {textObject(0, 0, 1500, 60, QStringLiteral("[MyRMDBDataSet.Code] [MyRMDBDataSet.NAME]"))})};
    reports.MyRMReport.setReportTemplate(t);
    // Unsaved rows print too, in the view's filter and sort.
    QCOMPARE(documentTexts(reports.MyRMReport.prepareReport()), (QStringList{"01 甲", "02 乙", "03 丙"}));
    // At least one scroll per printed row.
    QVERIFY(scrolls >= 3);
    // Preparing leaves the dataset at its end, not back on the first row.
    QVERIFY(staff.eof());
    // Binding nullptr clears the link so no later test sees this stack-local dataset.
    reports.bind(reports.MyRMDBDataSet, nullptr);
    QCOMPARE(reports.MyRMDBDataSet.source(), nullptr);
}

// The same template goes to both reports. Only MyRMGridReport fills [cxrq]; [DWMC] prints empty in
// both, so, unlike field names, these variables are matched only in the case written.
void TstReportObjects::variablesAnsweredByTheRightObject()
{
    // Globals are reset before and after, so values set here cannot reach other tests.
    ResetProgramGlobals();
    OrgName = QStringLiteral("示范单位");
    QueryDateText = QStringLiteral("2026-01-01至2026-12-31");
    ReportObjects &reports = AppContext::instance().reports();
    ReportTemplate t;
    t.bands = {band(T::ReportTitle, 60, {}, {textObject(0, 0, 1500, 60, QStringLiteral("[dwmc]|[cxrq]|[DWMC]"))})};
    reports.MyRMReport.setReportTemplate(t);
    reports.MyRMGridReport.setReportTemplate(t);
    QCOMPARE(documentTexts(reports.MyRMReport.prepareReport()), QStringList{QStringLiteral("示范单位||")});
    QCOMPARE(documentTexts(reports.MyRMGridReport.prepareReport()),
             QStringList{QStringLiteral("示范单位|2026-01-01至2026-12-31|")});
    ResetProgramGlobals();
}

// A window that bound a link and was closed took its dataset with it: the link no longer
// reaches it, and a template naming the link prints without rows.
void TstReportObjects::closedWindowLeavesItsLinksUnbound()
{
    ReportObjects &reports = AppContext::instance().reports();
    // Held in a unique_ptr so the test can destroy it while links still point at it.
    auto staff = std::make_unique<DataSet>();
    staff->addField(QStringLiteral("Code"), QMetaType::QString, 10);
    staff->openInMemory();
    staff->append();
    staff->setValue(QStringLiteral("Code"), QStringLiteral("01"));
    staff->post();
    DataSet other;
    other.addField(QStringLiteral("Name"), QMetaType::QString, 10);
    other.openInMemory();
    reports.bind(reports.gzjlRMDBDataSet, staff.get());
    reports.bind(reports.MyRMDBDataSet, staff.get());
    // MyRMDBDataSet is moved to other and back to staff, so at destruction it points at staff
    // again and must be cleared.
    reports.bind(reports.MyRMDBDataSet, &other);   // bound elsewhere since: stays so
    reports.bind(reports.MyRMDBDataSet, staff.get());
    reports.bind(reports.jyjlRMDBDataSet, &other);
    // Destroying staff clears every link still bound to it; jyjlRMDBDataSet, bound to other, keeps
    // its source.
    staff.reset();
    QCOMPARE(reports.MyRMDBDataSet.source(), nullptr);
    QCOMPARE(reports.gzjlRMDBDataSet.source(), nullptr);
    QVERIFY(reports.jyjlRMDBDataSet.source());

    ReportTemplate t;
    t.bands = {band(T::ReportTitle, 60, {}, {textObject(0, 0, 1500, 60, QStringLiteral("人员名单"))}),
               band(T::MasterData, 60, QStringLiteral("MyRMDBDataSet"),
                    {textObject(0, 0, 1500, 60, QStringLiteral("[MyRMDBDataSet.Code]"))}),
               band(T::ReportSummary, 60, {}, {textObject(0, 0, 1500, 60, QStringLiteral("[MyRMDBDataSet.Code]完"))})};
    reports.MyRMReport.setReportTemplate(t);
    // With the link empty, the master band prints no rows, and the summary's [MyRMDBDataSet.Code]
    // prints as empty text, leaving only "完".
    QCOMPARE(documentTexts(reports.MyRMReport.prepareReport()), (QStringList{"人员名单", "完"}));
    ReportDesigner designer(&reports.MyRMReport);
    // The designer's field list offers only fields of links that still have a source: jyjl's Name.
    const QStringList fields = designer.findChild<ReportFieldList *>()->fieldExpressions();
    QCOMPARE(fields, QStringList{QStringLiteral("[jyjlRMDBDataSet.Name]")});
    // other lives on this stack frame, so its link is cleared before returning.
    reports.bind(reports.jyjlRMDBDataSet, nullptr);
}

// A list whose statement failed stays closed: it prints as a list without rows.
void TstReportObjects::unreadListPrintsWithoutRows()
{
    ReportObjects &reports = AppContext::instance().reports();
    // Fields are added but the set is never opened, like a list whose statement failed.
    DataSet staff;
    staff.addField(QStringLiteral("Code"), QMetaType::QString, 10);
    reports.bind(reports.MyRMDBDataSet, &staff);
    ReportTemplate t;
    t.bands = {band(T::ReportTitle, 60, {}, {textObject(0, 0, 1500, 60, QStringLiteral("人员名单"))}),
               band(T::MasterData, 60, QStringLiteral("MyRMDBDataSet"),
                    {textObject(0, 0, 1500, 60, QStringLiteral("[MyRMDBDataSet.Code]"))}),
               band(T::ReportSummary, 60, {}, {textObject(0, 0, 1500, 60, QStringLiteral("完"))})};
    reports.MyRMReport.setReportTemplate(t);
    // A closed dataset gives no rows but does not stop the title and summary bands from printing.
    QCOMPARE(documentTexts(reports.MyRMReport.prepareReport()), (QStringList{"人员名单", "完"}));
    reports.bind(reports.MyRMDBDataSet, nullptr);
}

QTEST_MAIN(TstReportObjects)
#include "tst_report_objects.moc"
