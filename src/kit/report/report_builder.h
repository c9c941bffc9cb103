#pragma once

#include "report_document.h"
#include "report_expression.h"
#include "report_template.h"
#include "report_totals.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QVariant>

#include <vector>

class ReportDataLink;
class ReportDataSource;
class ReportExprNode;

// Builds the pages of a template from the data behind its links.
//
// Each data band walks its link's source with the source's own first()/next(), so the source's
// filter applies and whatever it does on each move happens for each row; a detail band starts
// again from its first row after each master row. Links that no band walks are read at their
// current row. Bands that do not fit go to a new page; a band taller than a page (a long
// stretched memo) is split between lines and continues on the next. Titles never stand alone at
// the foot of a page: a master, group or detail header whose first row does not fit beside it
// starts the next page with it, and a detail list that runs on to a new page repeats its
// header there. [行号] numbers the rows printed; a row its condition hides takes no number.
// When a text asks for the page count, the pages are built twice, the second time knowing the
// count. A text that names a field its dataset lacks prints marked, as one that cannot be
// parsed does.
//
// Each text is parsed once per build. A total (SUM, COUNT, AVG, MIN, MAX) runs over the rows of
// one data band: the band walking the link of the first field it reads, else the master band of
// its section. Its scope is that of the band it stands in: a group header or footer covers its
// group, a page header or footer its page, a master or detail header or footer its section or
// its detail list, a data band, the title and the summary the report so far; the scope
// "承前页" gives the total of the pages before this one. A total in a band printed before its
// rows (title, page header, master, group and detail headers) needs the second pass, which
// prints the values the first pass found. Bands and objects print only when their printIf
// holds; a shrinking object that is hidden or empty closes up its line of the band.
class ReportBuilder {
public:
    struct Environment {
        QList<ReportDataLink *> links;
        // Answers the variables that are neither fields nor built in; an invalid QVariant
        // (or no resolver) prints nothing.
        ReportExpression::Resolver variables;
        QDateTime now;
    };

    ReportBuilder(const ReportTemplate &reportTemplate, const Environment &environment);
    ReportDocument build();

private:
    // What a band comes to for the current row: its height and its primitives, relative to
    // the band's top-left corner.
    struct Placement {
        double height = 0;
        QList<ReportPrimitive> items;
    };
    struct Detail {
        const ReportBand *header = nullptr;
        const ReportBand *data = nullptr;
        const ReportBand *footer = nullptr;
    };
    struct Section {
        const ReportBand *header = nullptr;
        QList<const ReportBand *> groupHeaders;
        const ReportBand *master = nullptr;
        QList<Detail> details;
        QList<const ReportBand *> groupFooters;
        const ReportBand *footer = nullptr;
    };

    class Context;
    struct TotalSlot {
        enum class Scope { Report, Page, Group, Section, Detail, Carried };
        const ReportExprNode *argument = nullptr;   // null: COUNT() of the rows
        const ReportBand *dataBand = nullptr;
        Scope scope = Scope::Report;
        int section = -1;   // Group, Section: the section's index
        int level = 0;      // Group: the group level, outermost 0
        bool forward = false;   // printed before its rows: the second pass prints the first's values
        ReportTotal total;
        ReportTotal pageStart;  // Carried: the total when the page began
        int ordinal = -1;       // how many times its scope has begun in this pass, less one
        QVariantList recorded;  // forward: the value at the end of each scope, this pass
        QVariantList known;     // forward: those of the first pass
        QVariant pending;       // the row being laid out, taken once it is placed
        bool hasPending = false;
    };

    void collectBands();
    void compileTemplate();
    void addTotals(const ReportExpression::Compiled &compiled, const ReportBand &home);
    const ReportBand *totalDataBand(const ReportExprNode *argument, const ReportBand &home) const;
    void openScope(TotalSlot::Scope scope, int section = -1, int level = -1, const ReportBand *dataBand = nullptr);
    void closeScope(TotalSlot::Scope scope, int section = -1, int level = -1, const ReportBand *dataBand = nullptr);
    void takePendingRow();
    QVariant totalValue(const ReportExprNode *node) const;
    bool holds(const QHash<const void *, ReportExpression::Compiled> &conditions, const void *key) const;
    void runPass();
    void printSection(const Section &section);
    void printDetail(const Detail &detail);
    void printGroupFooters(const Section &section, int fromLevel);
    // False when the band's condition hides it.
    bool printBand(const ReportBand &band);
    // Starts a new page when the titles (with the first row under them, if any) would not
    // fit on this one together.
    void keepWithFirstRow(const QList<const ReportBand *> &titles, const ReportBand *row, bool hasRow);
    // The band's cross tables, from bandTop + their y but not above notAbove; they run on
    // over as many pages as they need.
    void printCrossTables(const ReportBand &band, double bandTop, double notAbove);
    void startPage();
    void finishPage();
    void newPage();
    void place(const Placement &placement);
    Placement layoutBand(const ReportBand &band);
    QVariant resolve(const QString &name) const;
    ReportDataSource *sourceOf(const QString &linkName) const;
    ReportDataLink *linkNamed(const QString &name) const;
    static double splitPoint(const Placement &placement, double available);
    static void split(const Placement &whole, double at, Placement *head, Placement *tail);

    const ReportTemplate &m_template;
    Environment m_env;
    bool m_twoPasses = false;
    int m_pass = 0;

    // Parsed once per build, by object or band.
    QHash<const void *, ReportExpression::Compiled> m_texts;
    QHash<const void *, ReportExpression::Compiled> m_conditions;
    QHash<const void *, ReportExpression::Compiled> m_groupKeys;
    std::vector<TotalSlot> m_totals;
    QHash<const ReportExprNode *, int> m_totalOf;
    QHash<const ReportBand *, QList<int>> m_totalsOfBand;   // by the data band they run over
    QHash<const ReportBand *, int> m_sectionOf;
    QHash<const ReportBand *, int> m_groupLevelOf;
    QHash<const ReportBand *, const ReportBand *> m_detailDataOf;   // detail header/footer -> data
    const ReportBand *m_layingOut = nullptr;

    const ReportBand *m_title = nullptr;
    const ReportBand *m_pageHeader = nullptr;
    const ReportBand *m_pageFooter = nullptr;
    const ReportBand *m_summary = nullptr;
    QList<Section> m_sections;

    QList<ReportPage> m_pages;
    int m_pageCount = 0;         // known in the second pass
    double m_y = 0;              // where the next band goes on the current page
    double m_bandTop = 0;        // where the band placed last begins
    double m_contentTop = 0;     // below the headers of the current page
    double m_bottom = 0;         // above the page footer
    bool m_pageFresh = true;     // nothing but headers on the current page yet
    const ReportBand *m_repeatedHeader = nullptr;
    const ReportBand *m_repeatedDetailHeader = nullptr;   // while its list prints
    int m_lineNumber = 0;
    // While group footers print, the source of the master stands on the next group's first
    // row; the footers read the last row of their own group from this copy.
    const ReportDataSource *m_frozenSource = nullptr;
    QHash<QString, QVariant> m_frozenRow;
};
