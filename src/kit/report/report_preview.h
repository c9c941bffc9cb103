#pragma once

#include "report_document.h"
#include "report_page_setup.h"

#include <QDialog>

#include <functional>

class QComboBox;
class QLabel;
class QPrinter;
class QScrollArea;
class QSpinBox;
class Report;
class ReportPageView;

// The modal preview of a built report: zoom, page navigation, print with the printer dialog,
// page set-up, find, save and load of built pages, export to .xls and to separated text.
// Every command is also a public function, so it runs without the window being shown.
class ReportPreview : public QDialog {
    Q_OBJECT

public:
    // Builds the pages again for another page set-up.
    using Rebuild = std::function<ReportDocument(const ReportPageSetup &page)>;

    ReportPreview(Report *report, const ReportDocument &document, QWidget *parent = nullptr);

    void setRebuild(Rebuild rebuild, const ReportPageSetup &page);
    const ReportDocument &document() const { return m_document; }
    void setDocument(const ReportDocument &document);

    int pageIndex() const { return m_page; }
    void setPageIndex(int index);
    double zoom() const;
    void setZoom(double zoom);
    // Zoom so that the page's width, or the whole page, fits the window.
    void fitWidth();
    void fitPage();

    // Goes to the next text holding what after the last one found (from the first page when
    // the text changed); false when there is none.
    bool findText(const QString &what);

    bool savePages(const QString &path);
    bool loadPages(const QString &path);
    bool exportXls(const QString &path);
    bool exportCsv(const QString &path);
    // Prints the range the printer dialog chose.
    bool printPages(QPrinter *printer);

public Q_SLOTS:
    void firstPage();
    void previousPage();
    void nextPage();
    void lastPage();
    void zoomIn();
    void zoomOut();
    void print();
    void pageSetup();
    void find();
    void findNext();
    void save();
    void open();
    void saveXls();
    void saveCsv();

private:
    void showPage();
    void updateZoomBox();
    void zoomChosen(int index);
    QString askFile(bool save, const QString &caption, const QString &filter, const QString &suffix);

    Report *m_report;
    ReportDocument m_document;
    Rebuild m_rebuild;
    ReportPageSetup m_pageSetup;
    int m_page = 0;
    QString m_findText;
    ReportDocument::Match m_lastMatch;

    ReportPageView *m_view;
    QScrollArea *m_scroll;
    QComboBox *m_zoomBox;
    QSpinBox *m_pageBox;
    QLabel *m_pageCountLabel;
    QAction *m_pageSetupAction;
};
