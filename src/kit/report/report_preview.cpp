/*
 * Shows a built report document page by page in a dialog with zoom, page navigation, search,
 * printing, page setup, saving and export. The navigation and search slots share the current page
 * m_page and the search state m_findText and m_lastMatch. setDocument and setPageIndex clear the
 * stored match. Page setup rebuilds the document only after setRebuild has supplied a callback,
 * and loading pages from a file drops that callback again. Failures are reported through the
 * report's message.
 */
#include "report_preview.h"

#include "report.h"
#include "report_page_view.h"
#include "report_xls_export.h"

#include <QAction>
#include <QComboBox>
#include <QDesktopServices>
#include <QFileInfo>
#include <QInputDialog>
#include <QLabel>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QToolBar>
#include <QUrl>
#include <QVBoxLayout>

namespace {

const QList<double> ZoomSteps = { 0.25, 0.5, 0.75, 1.0, 1.25, 1.5, 2.0, 3.0, 4.0 };
const QString PagesFilter = QStringLiteral("报表文件 (*.qrp)");

} // namespace

ReportPreview::ReportPreview(Report *report, const ReportDocument &document, QWidget *parent)
    : QDialog(parent)
    , m_report(report)
    , m_document(document)
{
    setWindowTitle(QStringLiteral("打印预览"));
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint | Qt::WindowMinimizeButtonHint);
    resize(900, 700);

    auto *bar = new QToolBar(this);
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // Gives each action its shortcut, a tooltip that shows the shortcut when there is one, and a
    // connection to the slot; returns the action so it can be kept.
    auto add = [&](const QString &text, const QKeySequence &key, void (ReportPreview::*slot)()) {
        QAction *a = bar->addAction(text);
        a->setShortcut(key);
        a->setToolTip(key.isEmpty() ? text : text + QStringLiteral(" (") + key.toString(QKeySequence::NativeText) + QLatin1Char(')'));
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    add(QStringLiteral("放大"), QKeySequence::ZoomIn, &ReportPreview::zoomIn);
    add(QStringLiteral("缩小"), QKeySequence::ZoomOut, &ReportPreview::zoomOut);
    m_zoomBox = new QComboBox(bar);
    m_zoomBox->setEditable(true);
    // Editable for typed percentages; NoInsert keeps typed text out of the item list.
    m_zoomBox->setInsertPolicy(QComboBox::NoInsert);
    for (double z : ZoomSteps)
        m_zoomBox->addItem(QStringLiteral("%1%").arg(qRound(z * 100)), z);
    // Negative item data marks the fit-to-width and fit-to-page items, which zoomChosen tests for.
    m_zoomBox->addItem(QStringLiteral("页宽"), -1.0);
    m_zoomBox->addItem(QStringLiteral("整页"), -2.0);
    connect(m_zoomBox, &QComboBox::activated, this, &ReportPreview::zoomChosen);
    connect(m_zoomBox->lineEdit(), &QLineEdit::editingFinished, this, [this] {
        // Takes text with or without a percent sign: "150%" gives zoom 1.5. Text that does not
        // parse or is not positive puts the current zoom back into the box.
        QString t = m_zoomBox->currentText().trimmed();
        t.remove(QLatin1Char('%'));
        bool ok = false;
        const double percent = t.toDouble(&ok);
        if (ok && percent > 0)
            setZoom(percent / 100);
        else
            updateZoomBox();
    });
    bar->addWidget(m_zoomBox);
    bar->addSeparator();
    add(QStringLiteral("首页"), QKeySequence(Qt::CTRL | Qt::Key_Home), &ReportPreview::firstPage);
    add(QStringLiteral("上页"), QKeySequence(Qt::Key_PageUp), &ReportPreview::previousPage);
    m_pageBox = new QSpinBox(bar);
    m_pageBox->setMinimum(1);
    // The box counts from 1, page indexes from 0.
    connect(m_pageBox, &QSpinBox::valueChanged, this, [this](int v) { setPageIndex(v - 1); });
    bar->addWidget(m_pageBox);
    m_pageCountLabel = new QLabel(bar);
    bar->addWidget(m_pageCountLabel);
    add(QStringLiteral("下页"), QKeySequence(Qt::Key_PageDown), &ReportPreview::nextPage);
    add(QStringLiteral("末页"), QKeySequence(Qt::CTRL | Qt::Key_End), &ReportPreview::lastPage);
    bar->addSeparator();
    add(QStringLiteral("打印"), QKeySequence::Print, &ReportPreview::print);
    m_pageSetupAction = add(QStringLiteral("页面设置"), QKeySequence(), &ReportPreview::pageSetup);
    // Stays off until setRebuild supplies a callback.
    m_pageSetupAction->setEnabled(false);
    add(QStringLiteral("查找"), QKeySequence::Find, &ReportPreview::find);
    add(QStringLiteral("查找下一个"), QKeySequence::FindNext, &ReportPreview::findNext);
    bar->addSeparator();
    add(QStringLiteral("打开"), QKeySequence::Open, &ReportPreview::open);
    add(QStringLiteral("保存"), QKeySequence::Save, &ReportPreview::save);
    add(QStringLiteral("导出Excel"), QKeySequence(), &ReportPreview::saveXls);
    add(QStringLiteral("导出CSV"), QKeySequence(), &ReportPreview::saveCsv);
    bar->addSeparator();
    add(QStringLiteral("关闭"), QKeySequence(Qt::Key_Escape), &ReportPreview::reject);

    m_view = new ReportPageView;
    m_scroll = new QScrollArea(this);
    m_scroll->setBackgroundRole(QPalette::Dark);
    m_scroll->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_scroll->setWidget(m_view);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bar);
    layout->addWidget(m_scroll, 1);

    // Fills the page box and the page-count label and shows the first page.
    setDocument(document);
    updateZoomBox();
}

void ReportPreview::setRebuild(Rebuild rebuild, const ReportPageSetup &page)
{
    m_rebuild = std::move(rebuild);
    m_pageSetup = page;
    // Enabled only for a non-empty callback.
    m_pageSetupAction->setEnabled(bool(m_rebuild));
}

void ReportPreview::setDocument(const ReportDocument &document)
{
    m_document = document;
    m_lastMatch = {};
    m_page = 0;
    // At least 1, so the box stays valid for an empty document, while the label shows 0 pages.
    m_pageBox->setMaximum(qMax(1, m_document.pageCount()));
    m_pageCountLabel->setText(QStringLiteral(" 共 %1 页 ").arg(m_document.pageCount()));
    showPage();
}

void ReportPreview::setPageIndex(int index)
{
    // Clamps into the document: with 5 pages, 7 gives 4 and -1 gives 0; with no pages every index
    // gives 0.
    const int bounded = qBound(0, index, qMax(0, m_document.pageCount() - 1));
    // Returns early only when the page and the box already agree, so a box out of step is still
    // corrected.
    if (bounded == m_page && m_pageBox->value() == bounded + 1)
        return;
    m_page = bounded;
    // Clears the match that findText would pass to the next search.
    m_lastMatch = {};
    showPage();
}

void ReportPreview::showPage()
{
    {
        // Without the blocker, setting the box would emit valueChanged and call setPageIndex
        // again.
        const QSignalBlocker block(m_pageBox);
        m_pageBox->setValue(m_page + 1);
    }
    // An empty document shows a default-constructed page with no primitives.
    m_view->setPage(m_document.isEmpty() ? ReportPage() : m_document.pages.at(m_page));
    m_scroll->verticalScrollBar()->setValue(0);
}

double ReportPreview::zoom() const
{
    return m_view->zoom();
}

void ReportPreview::setZoom(double zoom)
{
    m_view->setZoom(zoom);
    updateZoomBox();
}

void ReportPreview::fitWidth()
{
    if (m_document.isEmpty())
        return;
    const double width = m_document.pages.at(m_page).size.width() * m_view->unitScale();
    // The 30 px leaves room for the view's 10 px border on each side and a little more. A viewport
    // of 830 px over an A4 page of 794 px gives (830 − 30) / 794 ≈ 1.01. The view clamps the
    // result to 0.1–8.
    setZoom((m_scroll->viewport()->width() - 30) / width);
}

void ReportPreview::fitPage()
{
    if (m_document.isEmpty())
        return;
    const QSize size = m_document.pages.at(m_page).size;
    const double s = m_view->unitScale();
    // The smaller ratio makes the whole page fit both across and down.
    setZoom(qMin((m_scroll->viewport()->width() - 30) / (size.width() * s),
                 (m_scroll->viewport()->height() - 30) / (size.height() * s)));
}

void ReportPreview::updateZoomBox()
{
    const QSignalBlocker block(m_zoomBox);
    // The box may show a zoom that is not in its list, such as 101%; the blocker keeps the box's
    // signals quiet while its text is set.
    m_zoomBox->setEditText(QStringLiteral("%1%").arg(qRound(m_view->zoom() * 100)));
}

void ReportPreview::zoomChosen(int index)
{
    const double z = m_zoomBox->itemData(index).toDouble();
    // Exact comparison works because the sentinels are stored as these exact values.
    if (z == -1.0)
        fitWidth();
    else if (z == -2.0)
        fitPage();
    else
        setZoom(z);
}

void ReportPreview::zoomIn()
{
    for (double z : ZoomSteps) {
        // The 0.001 margin absorbs rounding in zooms such as 75/100. From 1.1 this picks 1.25; at
        // 4 or above no step is larger and nothing changes.
        if (z > zoom() + 0.001) {
            setZoom(z);
            return;
        }
    }
}

void ReportPreview::zoomOut()
{
    for (auto it = ZoomSteps.crbegin(); it != ZoomSteps.crend(); ++it) {
        // Mirrors zoomIn; at 0.25 or below nothing changes.
        if (*it < zoom() - 0.001) {
            setZoom(*it);
            return;
        }
    }
}

void ReportPreview::firstPage() { setPageIndex(0); }
// Going past either end is clamped by setPageIndex, as is lastPage on an empty document.
void ReportPreview::previousPage() { setPageIndex(m_page - 1); }
void ReportPreview::nextPage() { setPageIndex(m_page + 1); }
void ReportPreview::lastPage() { setPageIndex(m_document.pageCount() - 1); }

bool ReportPreview::findText(const QString &what)
{
    // A different text restarts the search with no previous match.
    if (what != m_findText) {
        m_findText = what;
        m_lastMatch = {};
    }
    const ReportDocument::Match match = m_document.find(what, m_lastMatch);
    if (!match.isValid())
        return false;
    m_lastMatch = match;
    // Sets the page directly, not through setPageIndex, which would clear the match just stored.
    // showPage also clears the view's highlight, so the highlight is set after it.
    if (match.page != m_page) {
        m_page = match.page;
        showPage();
    }
    const QRectF rect = m_document.pages.at(match.page).primitives.at(match.primitive).rect;
    m_view->setHighlight(rect);
    const double s = m_view->unitScale() * m_view->zoom();
    // Converts the match's centre from page units to view pixels; the margins keep some room
    // around it inside the scroll area.
    m_scroll->ensureVisible(qRound(rect.center().x() * s), qRound(rect.center().y() * s), 50, 100);
    return true;
}

void ReportPreview::find()
{
    bool ok = false;
    const QString what = QInputDialog::getText(this, QStringLiteral("查找"), QStringLiteral("查找内容："),
                                               QLineEdit::Normal, m_findText, &ok);
    if (!ok || what.isEmpty())
        return;
    // Clearing it makes findText treat even the same text as new, which resets m_lastMatch.
    m_findText.clear();   // a new search starts from the first page
    if (!findText(what))
        m_report->message(QStringLiteral("找不到“%1”").arg(what));
}

void ReportPreview::findNext()
{
    // With no earlier search, asks for the text first.
    if (m_findText.isEmpty()) {
        find();
        return;
    }
    if (!findText(m_findText))
        m_report->message(QStringLiteral("找不到“%1”").arg(m_findText));
}

bool ReportPreview::printPages(QPrinter *printer)
{
    int first = 0;
    int last = m_document.pageCount() - 1;
    if (printer->printRange() == QPrinter::PageRange) {
        // The dialog's page numbers count from 1.
        first = printer->fromPage() - 1;
        last = printer->toPage() - 1;
    } else if (printer->printRange() == QPrinter::CurrentPage) {
        // CurrentPage prints the page on screen; every other range prints all pages.
        first = last = m_page;
    }
    return m_document.paint(printer, first, last);
}

void ReportPreview::print()
{
    if (m_document.isEmpty())
        return;
    QPrinter printer(QPrinter::HighResolution);
    // Full page puts the painter's origin at the paper's corner instead of the printable area.
    printer.setFullPage(true);
    printer.setDocName(windowTitle());
    QPrintDialog dialog(&printer, this);
    // Offers the current-page choice that printPages handles.
    dialog.setOption(QAbstractPrintDialog::PrintCurrentPage);
    dialog.setMinMax(1, m_document.pageCount());
    if (dialog.exec() != QDialog::Accepted)
        return;
    if (!printPages(&printer))
        m_report->message(QStringLiteral("打印失败！"));
}

void ReportPreview::pageSetup()
{
    if (!m_rebuild)
        return;
    // A temporary printer carries the current layout into the dialog and back out.
    QPrinter printer;
    printer.setPageLayout(m_pageSetup.pageLayout());
    QPageSetupDialog dialog(&printer, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    m_pageSetup.setPageLayout(printer.pageLayout());
    // setDocument returns to the first page, so the page shown is remembered and restored, clamped
    // to the new page count.
    const int page = m_page;
    setDocument(m_rebuild(m_pageSetup));
    setPageIndex(page);
}

QString ReportPreview::askFile(bool save, const QString &caption, const QString &filter,
                               const QString &suffix)
{
    const QString base = QFileInfo(m_report->fileName()).completeBaseName();
    // When saving, suggests the report file's base name with the suffix; opening gets no
    // suggestion.
    QString path = m_report->askFile(save, caption, filter,
                                     save && !base.isEmpty() ? base + QLatin1Char('.') + suffix : QString());
    // Adds the suffix unless the path already ends in it, in any case: "sales" becomes
    // "sales.xls", while "a.XLS" stays as it is.
    if (save && !path.isEmpty() && QFileInfo(path).suffix().compare(suffix, Qt::CaseInsensitive) != 0)
        path += QLatin1Char('.') + suffix;
    return path;
}

bool ReportPreview::savePages(const QString &path)
{
    QString error;
    if (m_document.save(path, &error))
        return true;
    m_report->message(QStringLiteral("保存失败！\n%1").arg(error));
    return false;
}

bool ReportPreview::loadPages(const QString &path)
{
    ReportDocument loaded;
    QString error;
    if (!loaded.load(path, &error)) {
        m_report->message(QStringLiteral("打开报表失败！\n%1").arg(error));
        return false;
    }
    // Pages read from a file have no data behind them to build again.
    m_rebuild = nullptr;
    m_pageSetupAction->setEnabled(false);
    setDocument(loaded);
    return true;
}

bool ReportPreview::exportXls(const QString &path)
{
    QString error;
    if (ReportXlsExport::write(m_document, path, &error))
        return true;
    m_report->message(QStringLiteral("导出失败！\n%1").arg(error));
    return false;
}

bool ReportPreview::exportCsv(const QString &path)
{
    QString error;
    if (m_document.writeCsv(path, &error))
        return true;
    m_report->message(QStringLiteral("导出失败！\n%1").arg(error));
    return false;
}

void ReportPreview::save()
{
    const QString path = askFile(true, QStringLiteral("保存报表"), PagesFilter, ReportDocument::FileSuffix);
    if (!path.isEmpty())
        savePages(path);
}

void ReportPreview::open()
{
    const QString path = askFile(false, QStringLiteral("打开报表"), PagesFilter, ReportDocument::FileSuffix);
    if (!path.isEmpty())
        loadPages(path);
}

void ReportPreview::saveXls()
{
    const QString path = askFile(true, QStringLiteral("导出到Excel"), QStringLiteral("Excel文件 (*.xls)"),
                                 QStringLiteral("xls"));
    // As the export has always done: the sheet opens once written.
    if (!path.isEmpty() && exportXls(path))
        QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

void ReportPreview::saveCsv()
{
    const QString path = askFile(true, QStringLiteral("导出到CSV文件"), QStringLiteral("CSV文件 (*.csv)"),
                                 QStringLiteral("csv"));
    // Unlike the sheet, the CSV file is not opened; only success is reported.
    if (!path.isEmpty() && exportCsv(path))
        m_report->message(QStringLiteral("导出成功！"));
}
