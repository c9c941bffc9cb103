/*
 * Builds the 打印 submenu of a staff archive window and runs its eight commands, each of which first
 * asks the window's command guard. The list print previews the grid through the GridPrinter. The
 * report commands bind the report datasets, read the enabled attribute captions and load a
 * template, then either show or design it. Showing, designing and previewing go through three
 * replaceable static callables. Current-staffer prints narrow the staff list to one Id and then
 * restore its filter, position and controls; the print of every visible row only returns to the
 * chosen row.
 */
#include "archive_printing.h"

#include "app_context.h"
#include "data_grid.h"
#include "data_set.h"
#include "database.h"
#include "grid_printer.h"
#include "program_folder.h"
#include "report.h"
#include "report_objects.h"

#include <QAction>
#include <QMenu>
#include <QMouseEvent>
#include <QScopeGuard>
#include <QSqlQuery>

const QString ArchivePrinting::ArchiveTemplate = QStringLiteral("StafferDA.rmf");
const QString ArchivePrinting::LandscapeCard = QStringLiteral("hxgzz.rmf");
const QString ArchivePrinting::PortraitCard = QStringLiteral("shgzz.rmf");

ArchivePrinting::ArchivePrinting(QWidget *window, DataGrid *list, const ArchivePrintSources &sources)
    : QObject(window), m_window(window), m_sources(sources)
{
    PrintMenu = new QMenu(window);
    PrintMenu->setObjectName(QStringLiteral("PrintMenu"));
    // Each action gets a UTF-8 caption, an object name and a connection to one handler; the calls
    // below set the order of the menu.
    const auto item = [this](const char *name, const char *caption, void (ArchivePrinting::*handler)()) {
        QAction *a = PrintMenu->addAction(QString::fromUtf8(caption));
        a->setObjectName(QString::fromLatin1(name));
        connect(a, &QAction::triggered, this, handler);
        return a;
    };
    BrintListbtn = item("BrintListbtn", "打印档案列表", &ArchivePrinting::BrintListbtnClick);
    PrintMenu->addSeparator();
    PrintDaBtn = item("PrintDaBtn", "打印当前档案", &ArchivePrinting::PrintDaBtnClick);
    PrintAllDaBtn = item("PrintAllDaBtn", "打印可见档案", &ArchivePrinting::PrintAllDaBtnClick);
    PrintDisnButton = item("PrintDisnButton", "设计档案格式", &ArchivePrinting::PrintDisnButtonClick);
    PrintMenu->addSeparator();
    PrintCardHXBtn = item("PrintCardHXBtn", "打印工作证[横向]", &ArchivePrinting::PrintCardHXBtnClick);
    DisnCardHXBtn = item("DisnCardHXBtn", "设计工作证[横向]", &ArchivePrinting::DisnCardHXBtnClick);
    PrintCardSXBtn = item("PrintCardSXBtn", "打印工作证[竖向]", &ArchivePrinting::PrintCardSXBtnClick);
    DisnCardSXBtn = item("DisnCardSXBtn", "设计工作证[竖向]", &ArchivePrinting::DisnCardSXBtnClick);

    // Header and footer of the list print; the &[Date], &[Page] and &[Pages] markers are passed to
    // the printer as written.
    DAPrintDBGridEh = new GridPrinter(list, this);
    DAPrintDBGridEh->setObjectName(QStringLiteral("DAPrintDBGridEh"));
    DAPrintDBGridEh->setMargins(QMarginsF(1, 1, 1, 1));
    DAPrintDBGridEh->setHeaderLines({QStringLiteral("职员档案明细表")});
    QFont header(QStringLiteral("宋体"));
    header.setPixelSize(16);
    DAPrintDBGridEh->setHeaderFont(header);
    DAPrintDBGridEh->setFooterLeft(QStringLiteral("&[Date]"));
    DAPrintDBGridEh->setFooterRight(QStringLiteral("第&[Page]页 共&[Pages]页"));
    QFont footer(QStringLiteral("宋体"));
    footer.setPixelSize(12);
    DAPrintDBGridEh->setFooterFont(footer);
}

// A function-local static, built once; a test can assign another callable through the returned
// reference, and the default forwards to the report's own preview.
std::function<void(Report &, QWidget *)> &ArchivePrinting::reportShower()
{
    static std::function<void(Report &, QWidget *)> shower = [](Report &r, QWidget *parent) { r.ShowReport(parent); };
    return shower;
}

std::function<void(Report &, QWidget *)> &ArchivePrinting::reportDesigner()
{
    static std::function<void(Report &, QWidget *)> designer = [](Report &r, QWidget *parent) { r.DesignReport(parent); };
    return designer;
}

std::function<void(GridPrinter &, QWidget *)> &ArchivePrinting::listPreviewer()
{
    static std::function<void(GridPrinter &, QWidget *)> previewer = [](GridPrinter &p, QWidget *parent) {
        p.preview(parent);
    };
    return previewer;
}

void ArchivePrinting::watchMenuButton(QWidget *button)
{
    if (button)
        button->installEventFilter(this);
}

// A left press on the watched button is swallowed while pressWaits reports a waiting value, so the
// menu does not open; every other event takes the default path.
bool ArchivePrinting::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonPress && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton
        && m_pressWaits && m_pressWaits())
        return true;
    return QObject::eventFilter(watched, event);
}

void ArchivePrinting::BrintListbtnClick()
{
    if (commandWaits())
        return;
    listPreviewer()(*DAPrintDBGridEh, m_window);
}

void ArchivePrinting::prepare(const QString &templateName)
{
    ReportObjects &reports = AppContext::instance().reports();
    reports.bind(reports.MyRMDBDataSet, m_sources.staff);
    reports.bind(reports.shgxRMDBDataSet, m_sources.relations);
    reports.bind(reports.jyjlRMDBDataSet, m_sources.education);
    reports.bind(reports.gzjlRMDBDataSet, m_sources.workHistory);
    reports.bind(reports.TJJLRMDBDataSet, m_sources.examinations);
    reports.bind(reports.PXJLRMDBDataSet, m_sources.training);
    reports.bind(reports.PhotoDBDataSet, m_sources.pictures);

    // Read at each print, so that an attribute switched on since the window opened prints too.
    QStringList captions(21);
    try {
        QSqlQuery q = AppDb().exec(QStringLiteral("select Id, Name, Sfqy from H_StafferSX order by Id"));
        while (q.next()) {
            const int n = q.value(0).toInt();
            // Captions are indexed by attribute Id: Id 1 fills slot 0 and Id 21 fills slot 20.
            // Rows outside 1..21, or with Sfqy other than 1, leave their slot empty, so a disabled
            // attribute prints blank.
            if (n >= 1 && n <= captions.size() && q.value(2).toInt() == 1)
                captions[n - 1] = q.value(1).toString();
        }
    } catch (const DbError &) {
        // Without the attribute table the archive prints without its captions.
    }
    reports.attributeCaptions = captions;

    // The template is loaded last; show() checks isLoaded() before showing anything.
    reports.MyRMReport.LoadFromFile(ProgramFile(QStringLiteral("Reports/") + templateName));
}

void ArchivePrinting::show()
{
    Report &report = AppContext::instance().reports().MyRMReport;
    // A missing template is named to the operator and nothing is shown.
    if (!report.isLoaded()) {
        report.message(report.loadError());
        return;
    }
    reportShower()(report, m_window);
}

void ArchivePrinting::PrintAllDaBtnClick()
{
    // The list keeps its filter; the report walks every row it shows, the window's scroll
    // handler bringing the sub-records and pictures along. Afterwards the list is back on the
    // staff member the clerk had chosen, so that the next command is his.
    if (commandWaits())
        return;
    DataSet &staff = *m_sources.staff;
    // A bookmark is taken only from an open list; -1 means none, and backToChosen then does
    // nothing.
    const int chosen = staff.isOpen() ? staff.bookmark() : -1;
    const auto backToChosen = [&] {
        if (staff.isOpen() && chosen >= 0)
            staff.gotoBookmark(chosen);
    };
    // The position is restored on both paths, and the exception is rethrown after that.
    try {
        prepare(ArchiveTemplate);
        show();
    } catch (...) {
        backToChosen();
        throw;
    }
    backToChosen();
}

void ArchivePrinting::printCurrent(const QString &templateName)
{
    if (commandWaits())
        return;
    DataSet &staff = *m_sources.staff;
    // The Id is read before anything changes; a closed or empty list gives an empty Id, and the
    // filter below then matches no row.
    const QString id = staff.isOpen() && !staff.isEmpty() ? staff.value(QStringLiteral("Id")).toString() : QString();
    // Controls stay off while the list is narrowed; the scope guard restores the filter, the
    // bookmark and the controls even when prepare or show throws.
    staff.disableControls();
    const DataFilter filter = staff.filter();
    const int current = staff.bookmark();
    const auto restore = qScopeGuard([&] {
        staff.setFilter(filter);
        staff.gotoBookmark(current);
        staff.enableControls();
    });
    if (staff.isOpen()) {
        const int idField = staff.fieldIndex(QStringLiteral("Id"));
        // The Id column's index is looked up once and captured, so the filter compares each row by
        // position.
        staff.setFilter(DataFilter([id, idField](const DataRow &r) {
            return !id.isEmpty() && r.value(idField).toString() == id;
        }));
        // Going to the first remaining row puts the report on the staffer whose Id was saved.
        if (!staff.isEmpty())
            staff.first();
    }
    prepare(templateName);
    show();
}

void ArchivePrinting::design(const QString &templateName)
{
    if (commandWaits())
        return;
    prepare(templateName);
    // Unlike printing, the designer gets the report whether or not the template loaded.
    reportDesigner()(AppContext::instance().reports().MyRMReport, m_window);
}
