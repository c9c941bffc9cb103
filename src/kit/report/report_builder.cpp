/*
 * Builds the pages of a report from a template and its bound dataset links. The constructor sorts
 * the bands into sections (collectBands), parses every condition, group key and object text once,
 * and registers each total they hold (compileTemplate, addTotals). build runs runPass, which walks
 * the sections row by row, lays out each band, places it on the current page and starts new pages
 * as room runs out. When a template prints the page count, or a total above the rows it sums, a
 * first pass records those values and a second pass prints them. Totals are TotalSlot entries,
 * opened and closed with their scope and fed one row at a time as each data band is placed.
 */
#include "report_builder.h"

#include "chinese_money.h"
#include "report_angled_label.h"
#include "report_barcode.h"
#include "report_cross_table.h"
#include "report_data_link.h"
#include "report_data_source.h"
#include "report_expr_parser.h"
#include "report_rich_text.h"
#include "report_text_layout.h"

#include <QImage>

namespace {

// Tolerance, in the template's units, for comparing positions, so that rounding alone never
// decides a page break or a cut.
constexpr double Epsilon = 0.01;

bool isVerticalLine(const ReportPrimitive &p)
{
    // A line counts as vertical when its ends lie within Epsilon of each other across; only such
    // lines are cut in two by split.
    return p.kind == ReportPrimitive::Kind::Line && qAbs(p.line.x1() - p.line.x2()) < Epsilon;
}

QImage pictureFrom(const QVariant &value)
{
    // A field may hold the image itself or its encoded bytes; any other value gives a null image,
    // and the picture is then skipped.
    if (value.typeId() == QMetaType::QImage)
        return value.value<QImage>();
    if (value.typeId() == QMetaType::QByteArray)
        return QImage::fromData(value.toByteArray());
    return {};
}

// An amount object prints its value in capital numerals; a value that is no number prints as
// it is, so the mistake shows.
QString chineseMoneyText(const QString &value)
{
    bool ok = false;
    const double amount = value.trimmed().toDouble(&ok);
    return ok ? ChineseMoney(amount) : value.trimmed();
}

} // namespace

// What an expression reads while the pages are built: the fields, the variables and the totals.
class ReportBuilder::Context : public ReportExprContext {
public:
    // Context borrows the builder and reads its state as it is at the time of the call, so an
    // expression sees the current row, page and totals.
    explicit Context(const ReportBuilder *builder) : m_builder(builder) {}
    QVariant value(const QString &name) const override { return m_builder->resolve(name); }
    QVariant aggregate(const ReportExprNode *node) const override { return m_builder->totalValue(node); }

private:
    const ReportBuilder *m_builder;
};

ReportBuilder::ReportBuilder(const ReportTemplate &reportTemplate, const Environment &environment)
    : m_template(reportTemplate)
    , m_env(environment)
{
    // An invalid time means no clock was given; the build then takes the current time once and
    // keeps it for the whole build.
    if (!m_env.now.isValid())
        m_env.now = QDateTime::currentDateTime();
    // Bands are sorted first, because the totals registered by compileTemplate look up m_sectionOf
    // and m_groupLevelOf, which collectBands fills.
    collectBands();
    compileTemplate();
}

ReportDocument ReportBuilder::build()
{
    // With m_pageCount at 0, the page count reads as the pages made so far during the first pass
    // (see resolve).
    m_pageCount = 0;
    m_pass = 1;
    runPass();
    // The first pass's page count and recorded totals become the known values, and runPass clears
    // the pages and builds them again.
    if (m_twoPasses) {
        m_pageCount = int(m_pages.size());
        for (TotalSlot &t : m_totals)
            t.known = t.recorded;
        m_pass = 2;
        runPass();
    }
    ReportDocument doc;
    doc.pages = m_pages;
    return doc;
}

void ReportBuilder::collectBands()
{
    using T = ReportBand::Type;
    // Headers wait here for the data band that takes them; a later master header replaces an
    // earlier one that no data band took.
    const ReportBand *pendingHeader = nullptr;
    const ReportBand *pendingDetailHeader = nullptr;
    QList<const ReportBand *> pendingGroups;
    // Only the first band of a once-per-report or once-per-page type is used; later ones of that
    // type are ignored.
    auto firstOf = [](const ReportBand *&slot, const ReportBand &b) {
        if (!slot)
            slot = &b;
    };
    for (const ReportBand &b : m_template.bands) {
        switch (b.type) {
        case T::ReportTitle: firstOf(m_title, b); break;
        case T::PageHeader: firstOf(m_pageHeader, b); break;
        case T::PageFooter: firstOf(m_pageFooter, b); break;
        case T::ReportSummary: firstOf(m_summary, b); break;
        case T::MasterHeader: pendingHeader = &b; break;
        case T::GroupHeader: pendingGroups.append(&b); break;
        case T::MasterData: {
            Section s;
            s.header = pendingHeader;
            s.groupHeaders = pendingGroups;
            s.master = &b;
            m_sections.append(s);
            pendingHeader = nullptr;
            pendingGroups.clear();
            break;
        }
        case T::DetailHeader: pendingDetailHeader = &b; break;
        case T::DetailData:
            if (m_sections.isEmpty()) {
                // A detail band with no master above it is walked on its own.
                Section s;
                s.master = &b;
                m_sections.append(s);
            } else {
                // A detail data band takes the detail header pending above it; its footer is
                // filled in when a DetailFooter follows.
                m_sections.last().details.append({ pendingDetailHeader, &b, nullptr });
            }
            pendingDetailHeader = nullptr;
            break;
        case T::DetailFooter:
            // A detail footer goes to the latest detail list of the latest section, replacing any
            // footer given there before; with no detail list it is dropped.
            if (!m_sections.isEmpty() && !m_sections.last().details.isEmpty())
                m_sections.last().details.last().footer = &b;
            break;
        case T::GroupFooter:
            // Group and master footers attach to the latest section; before any section exists
            // they are dropped.
            if (!m_sections.isEmpty())
                m_sections.last().groupFooters.append(&b);
            break;
        case T::MasterFooter:
            if (!m_sections.isEmpty())
                m_sections.last().footer = &b;
            break;
        }
    }
    // Maps every band to its section and every group band to its level, so that totals can find
    // their scope later.
    for (int i = 0; i < m_sections.size(); ++i) {
        const Section &s = m_sections.at(i);
        const int levels = int(s.groupHeaders.size());
        for (const ReportBand *b : { s.header, s.master, s.footer }) {
            if (b)
                m_sectionOf.insert(b, i);
        }
        for (int g = 0; g < levels; ++g) {
            m_sectionOf.insert(s.groupHeaders.at(g), i);
            m_groupLevelOf.insert(s.groupHeaders.at(g), g);
        }
        for (int f = 0; f < s.groupFooters.size(); ++f) {
            m_sectionOf.insert(s.groupFooters.at(f), i);
            // Footers pair with headers from the inside out: with three group headers the first
            // footer gets level 2, the second level 1 and the third level 0. Footers beyond the
            // number of headers get a section but no level.
            if (f < levels)
                m_groupLevelOf.insert(s.groupFooters.at(f), levels - 1 - f);
        }
        for (const Detail &d : s.details) {
            for (const ReportBand *b : { d.header, d.data, d.footer }) {
                if (b) {
                    m_sectionOf.insert(b, i);
                    // Every band of a detail list maps to its data band, the band whose rows a
                    // total printed in the list sums.
                    m_detailDataOf.insert(b, d.data);
                }
            }
        }
    }
}

void ReportBuilder::compileTemplate()
{
    // Starts from whether the template prints the page count itself; each expression noted below
    // may set it too.
    bool pageCount = m_template.usesPageCount();
    // A field the bound dataset lacks prints marked, so a template naming a wrong field shows
    // on paper instead of leaving an empty box.
    const ReportExpression::KnownFields known = ReportDataLink::knownFields(m_env.links);
    const auto note = [&](const ReportExpression::Compiled &c, const ReportBand &home) {
        pageCount = pageCount || c.names().contains(ReportExpression::PageCountName);
        addTotals(c, home);
    };
    // Conditions and texts are keyed by the address of the band or object in m_template.
    for (const ReportBand &b : m_template.bands) {
        if (!b.printIf.isEmpty())
            note(m_conditions[&b] = ReportExpression::Compiled::condition(b.printIf), b);
        if (b.type == ReportBand::Type::GroupHeader)
            m_groupKeys.insert(&b, ReportExpression::Compiled(b.condition));
        for (const ReportObject &o : b.objects) {
            if (!o.printIf.isEmpty())
                note(m_conditions[&o] = ReportExpression::Compiled::condition(o.printIf), b);
            // Any object's text, so that every kind that prints one reads it parsed, with totals.
            if (o.kind == ReportObject::Kind::Text || !o.text.isEmpty()) {
                ReportExpression::Compiled text(o.text);
                // Fields unknown to the bound datasets are marked before the text is stored.
                text.markUnknownFields(known);
                note(m_texts[&o] = text, b);
            }
        }
    }
    // Two passes are needed when any total must print above the rows it sums, or when the page
    // count is printed.
    bool forward = false;
    for (const TotalSlot &t : m_totals)
        forward = forward || t.forward;
    m_twoPasses = pageCount || forward;
}

void ReportBuilder::addTotals(const ReportExpression::Compiled &compiled, const ReportBand &home)
{
    using T = ReportBand::Type;
    using Scope = TotalSlot::Scope;
    // Every aggregate call in any part of the expression gets a slot of its own, even two alike in
    // one text.
    std::vector<const ReportExprNode *> nodes;
    for (const ReportExpression::Compiled::Part &p : compiled.parts) {
        if (p.node)
            ReportExprEval::collectAggregates(*p.node, &nodes);
    }
    for (const ReportExprNode *node : nodes) {
        TotalSlot t;
        // pageStart starts as the same empty total; for a carried total it holds the amount
        // reached when the current page began.
        t.total = t.pageStart = ReportTotal(node->name);
        // With no argument the total counts rows: printBand feeds 1 per row for such a slot.
        t.argument = node->args.empty() ? nullptr : node->args.front().get();
        t.dataBand = totalDataBand(t.argument, home);
        t.section = t.dataBand ? m_sectionOf.value(t.dataBand, -1) : -1;
        const int groupLevels = t.section >= 0 ? int(m_sections.at(t.section).groupHeaders.size()) : 0;
        // The default scope follows where the total prints: a group band sums its group, page
        // bands the page, a master header or footer the section, a detail header or footer the
        // detail list, and any other band the whole report.
        switch (home.type) {
        case T::GroupHeader:
        case T::GroupFooter:
            // A group footer beyond the number of headers has no level, so it sums its whole
            // section.
            t.scope = m_groupLevelOf.contains(&home) ? Scope::Group : Scope::Section;
            t.level = m_groupLevelOf.value(&home);
            break;
        case T::PageHeader:
        case T::PageFooter:
            t.scope = Scope::Page;
            break;
        case T::MasterHeader:
        case T::MasterFooter:
            t.scope = Scope::Section;
            break;
        case T::DetailHeader:
        case T::DetailFooter:
            t.scope = Scope::Detail;
            break;
        default:
            t.scope = Scope::Report;
            break;
        }
        // A second argument overrides the scope by keyword, in Chinese or English. Any other word
        // makes a carried total: a running total over the report that prints the amount reached
        // when the current page began.
        if (node->args.size() > 1) {
            const QString scope = node->args[1]->value.toString();
            if (scope == u"分组" || scope == QLatin1String("group")) {
                t.scope = groupLevels > 0 ? Scope::Group : Scope::Section;
                // Inside a group band the band's own level stays; elsewhere the innermost group is
                // used.
                if (!m_groupLevelOf.contains(&home))
                    t.level = groupLevels - 1;
            } else if (scope == u"本页" || scope == QLatin1String("page")) {
                t.scope = Scope::Page;
            } else if (scope == u"累计" || scope == QLatin1String("report")) {
                t.scope = Scope::Report;
            } else {
                t.scope = Scope::Carried;
            }
        }
        // A detail total sums the list it is printed in, when it stands in one.
        if (t.scope == Scope::Detail)
            t.dataBand = m_detailDataOf.value(&home, t.dataBand);
        static const QList<T> before = { T::ReportTitle, T::PageHeader, T::MasterHeader, T::GroupHeader,
                                         T::DetailHeader };
        // A total printed above the rows it sums needs the second pass. A carried total never
        // does, since it prints only what was summed before the page began.
        t.forward = before.contains(home.type) && t.scope != Scope::Carried;
        // A total with no data band to feed it gets no slot; with no entry in m_totalOf,
        // totalValue gives an invalid value for it.
        if (!t.dataBand)
            continue;
        m_totalOf.insert(node, int(m_totals.size()));
        m_totalsOfBand[t.dataBand].append(int(m_totals.size()));
        m_totals.push_back(t);
    }
}

const ReportBand *ReportBuilder::totalDataBand(const ReportExprNode *argument, const ReportBand &home) const
{
    const int homeSection = m_sectionOf.value(&home, -1);
    QStringList names;
    if (argument)
        ReportExprEval::collectNames(*argument, &names);
    // The first field qualified by a link name decides. Among the data bands on that link, a band
    // in the total's own section wins, the last such band if there are several; otherwise the
    // first one found in an earlier section wins, and failing that the first in a later one. Names
    // without a dot, or with one at the start, are skipped.
    for (const QString &name : names) {
        const qsizetype dot = name.indexOf(QLatin1Char('.'));
        if (dot <= 0)
            continue;
        const QString link = name.left(dot);
        const ReportBand *found = nullptr;
        for (int i = 0; i < m_sections.size(); ++i) {
            QList<const ReportBand *> data = { m_sections.at(i).master };
            for (const Detail &d : m_sections.at(i).details)
                data.append(d.data);
            for (const ReportBand *b : data) {
                if (b->link.compare(link, Qt::CaseInsensitive) == 0 && (!found || i == homeSection))
                    found = b;
            }
            if (found && i >= homeSection)
                break;
        }
        if (found)
            return found;
    }
    // With no usable field, a total in a detail list sums that list, one in a section its master,
    // and any other total the first section's master.
    if (const ReportBand *data = m_detailDataOf.value(&home))
        return data;
    if (homeSection >= 0)
        return m_sections.at(homeSection).master;
    return m_sections.isEmpty() ? nullptr : m_sections.first().master;
}

void ReportBuilder::openScope(TotalSlot::Scope scope, int section, int level, const ReportBand *dataBand)
{
    for (TotalSlot &t : m_totals) {
        // When a page opens, each carried total takes its amount so far as the value it prints on
        // that page; its running total is never reset.
        if (t.scope == TotalSlot::Scope::Carried && scope == TotalSlot::Scope::Page) {
            t.pageStart = t.total;
            continue;
        }
        // -1 or null leaves that test open: openScope(Page) resets every page total, while
        // openScope(Group, s, 1) resets only level 1 of section s.
        if (t.scope != scope || (section >= 0 && t.section != section) || (level >= 0 && t.level != level)
            || (dataBand && t.dataBand != dataBand))
            continue;
        t.total.reset();
        // ordinal counts the occurrences of the scope and indexes the values recorded for the
        // second pass. runPass sets it to -1, so the first opening gives 0.
        ++t.ordinal;
    }
}

void ReportBuilder::closeScope(TotalSlot::Scope scope, int section, int level, const ReportBand *dataBand)
{
    for (TotalSlot &t : m_totals) {
        // Only forward totals are recorded. A closing group level also closes every deeper level,
        // hence the test for levels below the one given and not for levels unequal to it.
        if (!t.forward || t.scope != scope || (section >= 0 && t.section != section)
            || (level >= 0 && t.level < level) || (dataBand && t.dataBand != dataBand) || t.ordinal < 0)
            continue;
        // recorded grows as needed; the value at index ordinal is what the second pass prints for
        // that occurrence.
        while (t.recorded.size() <= t.ordinal)
            t.recorded.append(QVariant());
        t.recorded[t.ordinal] = t.total.value();
    }
}

void ReportBuilder::takePendingRow()
{
    // Adds the values of the row just placed to each slot that row fed; printBand calls this once
    // the band, or its first part, is on a page.
    for (TotalSlot &t : m_totals) {
        if (t.hasPending) {
            t.total.add(t.pending);
            t.hasPending = false;
        }
    }
}

QVariant ReportBuilder::totalValue(const ReportExprNode *node) const
{
    const auto it = m_totalOf.constFind(node);
    if (it == m_totalOf.constEnd())
        return {};
    const TotalSlot &t = m_totals.at(*it);
    // In the second pass a forward total prints the closing value the first pass recorded for the
    // same occurrence, so a header can show the sum of rows still below it.
    if (t.forward && m_pass == 2 && t.ordinal >= 0 && t.ordinal < t.known.size())
        return t.known.at(t.ordinal);
    if (t.scope == TotalSlot::Scope::Carried)
        return t.pageStart.value();
    // A data band's own row counts in the totals it prints, but not in a footer laid out
    // before the row moves on to the next page.
    if (t.hasPending && m_layingOut == t.dataBand)
        return t.total.valueWith(t.pending);
    return t.total.value();
}

bool ReportBuilder::holds(const QHash<const void *, ReportExpression::Compiled> &conditions, const void *key) const
{
    const auto it = conditions.constFind(key);
    // No entry means no printIf was given, and that always holds.
    return it == conditions.constEnd() || it->holds(Context(this));
}

void ReportBuilder::runPass()
{
    // Everything a pass changes is reset here, so the second pass starts as the first did, apart
    // from the known values and m_pageCount set by build.
    m_pages.clear();
    m_repeatedHeader = nullptr;
    m_repeatedDetailHeader = nullptr;
    m_frozenSource = nullptr;
    m_lineNumber = 0;
    for (TotalSlot &t : m_totals) {
        t.total.reset();
        t.pageStart.reset();
        // Report totals are open from the start as occurrence 0; the other scopes get their
        // ordinal when they are first opened.
        t.ordinal = t.scope == TotalSlot::Scope::Report ? 0 : -1;
        t.recorded.clear();
        t.hasPending = false;
    }
    startPage();
    if (m_title) {
        // The title is placed with the page's headers; its tables go on from where they
        // stand in it, or below the page header when one follows the title.
        const double titleTop = m_template.page.topMargin;
        // True when a page header or repeated header sits below the title. For example, a top
        // margin of 100, a title 200 tall and a page header 50 tall give a content top of 350,
        // which lies below 300, so the title's cross tables start at 350.
        const bool headers = m_contentTop > titleTop + m_title->height + Epsilon;
        printCrossTables(*m_title, titleTop, headers ? m_contentTop : titleTop);
    }
    for (const Section &s : m_sections)
        printSection(s);
    if (m_summary)
        printBand(*m_summary);
    // Records the grand totals for the second pass before the last page's footer prints.
    closeScope(TotalSlot::Scope::Report);
    finishPage();
}

void ReportBuilder::printSection(const Section &section)
{
    // The section's index comes from its address in m_sections, so the section passed must be an
    // element of that list.
    const int sectionIndex = int(&section - m_sections.constData());
    openScope(TotalSlot::Scope::Section, sectionIndex);
    const ReportBand &master = *section.master;
    // A master whose link matches no dataset gets no source: neither branch below runs, but its
    // header and footer still print.
    ReportDataSource *source = master.link.isEmpty() ? nullptr : sourceOf(master.link);
    // From the first row on, so that the header is measured with the row it must keep.
    if (source)
        source->first();
    if (section.header) {
        QList<const ReportBand *> titles = { section.header };
        // Group headers join the header only when a row will follow; for an empty dataset the
        // master header is kept alone.
        if (master.link.isEmpty() || (source && !source->eof()))
            titles += section.groupHeaders;
        keepWithFirstRow(titles, &master, master.link.isEmpty() || (source && !source->eof()));
        printBand(*section.header);
        // From here until the section ends, each new page repeats the master header.
        if (section.header->repeatOnEveryPage)
            m_repeatedHeader = section.header;
    }
    if (master.link.isEmpty()) {
        m_lineNumber = 1;
        printBand(master);
        for (const Detail &d : section.details)
            printDetail(d);
    } else if (source) {
        const int levels = int(section.groupHeaders.size());
        QStringList previous;
        bool anyRow = false;
        int row = 0;   // the rows printed: a row its condition hides takes no number
        for (; !source->eof(); source->next()) {
            QStringList values;
            const Context context(this);
            for (const ReportBand *g : section.groupHeaders)
                values.append(m_groupKeys.constFind(g)->evaluate(context, QString()));
            // changed is the outermost level whose key differs from the previous row, and levels
            // when none does; for the first row it is 0, opening every group. With keys (region,
            // town), rows (A, x) then (A, y) give changed 1, so only the town group closes and
            // opens again.
            int changed = anyRow ? levels : 0;
            for (int i = 0; anyRow && i < levels; ++i) {
                if (values.at(i) != previous.at(i)) {
                    changed = i;
                    break;
                }
            }
            // The footers close the changed level and every deeper one, reading the previous row
            // from the copy frozen below.
            if (anyRow && changed < levels)
                printGroupFooters(section, changed);
            for (int i = changed; i < levels; ++i)
                openScope(TotalSlot::Scope::Group, sectionIndex, i);
            if (changed < levels)
                keepWithFirstRow(section.groupHeaders.mid(changed), &master, true);
            for (int i = changed; i < levels; ++i)
                printBand(*section.groupHeaders.at(i));
            // Line number of the row about to print; a row hidden by its printIf is not counted.
            m_lineNumber = row + 1;
            if (printBand(master))
                ++row;
            for (const Detail &d : section.details)
                printDetail(d);
            // After the details, the line number is that of the last printed row, for whatever
            // prints next.
            m_lineNumber = row;
            // The row's values are copied before the dataset moves on, so that group footers
            // printed when the next row's key differs still read the row their group ended on.
            if (!section.groupFooters.isEmpty()) {
                m_frozenRow.clear();
                for (const QString &field : source->fieldNames())
                    m_frozenRow.insert(field.toLower(), source->value(field));
            }
            previous = values;
            anyRow = true;
        }
        // After the last row every group closes.
        if (anyRow)
            printGroupFooters(section, 0);
    }
    // The repeated header stops before the master footer, so a page break at the footer does not
    // repeat it.
    m_repeatedHeader = nullptr;
    if (section.footer)
        printBand(*section.footer);
    closeScope(TotalSlot::Scope::Section, sectionIndex);
}

void ReportBuilder::printGroupFooters(const Section &section, int fromLevel)
{
    // Footers pair with headers from the inside out: the first footer closes the last header.
    ReportDataSource *master = sourceOf(section.master->link);
    // While the footers print, fields of the master dataset read the frozen copy of the previous
    // row (see resolve); the frozen source in use before is restored afterwards.
    const ReportDataSource *frozenBefore = m_frozenSource;
    m_frozenSource = master;
    const int levels = int(section.groupHeaders.size());
    for (int level = levels - 1; level >= fromLevel; --level) {
        const int footer = levels - 1 - level;
        if (footer < section.groupFooters.size())
            printBand(*section.groupFooters.at(footer));
    }
    m_frozenSource = frozenBefore;
    // Records fromLevel and every deeper level for the second pass.
    closeScope(TotalSlot::Scope::Group, int(&section - m_sections.constData()), fromLevel);
}

void ReportBuilder::printDetail(const Detail &detail)
{
    // The master's line number is saved and restored, so the detail footer and the bands after the
    // list see it again after the detail rows numbered from 1.
    const int masterLine = m_lineNumber;
    ReportDataSource *source = nullptr;
    if (!detail.data->link.isEmpty()) {
        source = sourceOf(detail.data->link);
        // A detail list whose link names no dataset prints nothing, not even its header or footer.
        if (!source)
            return;
        source->first();
    }
    openScope(TotalSlot::Scope::Detail, -1, -1, detail.data);
    // A list's titles never stand alone at the foot of a page, and a list that runs on to the
    // next page takes its titles along.
    const ReportBand *outerRepeat = m_repeatedDetailHeader;
    if (detail.header) {
        keepWithFirstRow({ detail.header }, detail.data, !source || !source->eof());
        // The header repeats on new pages only when it printed here; a header hidden by its
        // condition is not repeated.
        m_repeatedDetailHeader = printBand(*detail.header) ? detail.header : nullptr;
    }
    if (source) {
        int row = 0;   // the rows printed: a row its condition hides takes no number
        for (; !source->eof(); source->next()) {
            m_lineNumber = row + 1;
            if (printBand(*detail.data))
                ++row;
        }
    } else {
        m_lineNumber = 1;
        printBand(*detail.data);
    }
    m_lineNumber = masterLine;
    if (detail.footer)
        printBand(*detail.footer);
    // Restores what was repeating before this list, so this list's header stops repeating once the
    // list ends.
    m_repeatedDetailHeader = outerRepeat;
    closeScope(TotalSlot::Scope::Detail, -1, -1, detail.data);
}

void ReportBuilder::keepWithFirstRow(const QList<const ReportBand *> &titles, const ReportBand *row, bool hasRow)
{
    // On a fresh page nothing would be gained by moving on.
    if (m_pageFresh)
        return;
    double needed = 0;
    for (const ReportBand *b : titles) {
        if (!b || !holds(m_conditions, b))
            continue;
        if (b->newPage)
            return;   // it starts a page of its own anyway
        needed += layoutBand(*b).height;
    }
    // Nothing is kept together when every title is hidden or has no height.
    if (needed <= 0)
        return;
    // For example, titles 80 tall and a row 60 tall with 100 left on the page move to a new page,
    // unless together they are taller than a page's content area.
    if (hasRow && row && !row->newPage && holds(m_conditions, row))
        needed += layoutBand(*row).height;
    // Titles and row that would not fit together even on a page of their own stay where they are.
    if (m_y + needed > m_bottom + Epsilon && needed <= m_bottom - m_contentTop + Epsilon)
        newPage();
}

bool ReportBuilder::printBand(const ReportBand &band)
{
    if (!holds(m_conditions, &band))
        return false;
    // A forced break is skipped on a fresh page, so a band never leaves an empty page behind.
    if (band.newPage && !m_pageFresh)
        newPage();
    // The row's values for the totals over this band; they are taken once the row is placed,
    // on whichever page it lands.
    if (const auto it = m_totalsOfBand.constFind(&band); it != m_totalsOfBand.constEnd()) {
        const Context context(this);
        for (int i : *it) {
            TotalSlot &t = m_totals[i];
            // Values are evaluated on the row being printed, but added only after the band is
            // placed; until then totalValue shows them only inside this band's own layout.
            t.pending = t.argument ? ReportExprEval::evaluate(*t.argument, context) : QVariant(1);
            t.hasPending = true;
        }
    }
    Placement placement = layoutBand(band);
    for (;;) {
        const double available = m_bottom - m_y;
        if (placement.height <= available + Epsilon) {
            place(placement);
            takePendingRow();
            break;
        }
        const double fullPage = m_bottom - m_contentTop;
        // A band that fits on an empty page moves to a new page and is laid out again there, since
        // the page number and page totals it prints have changed.
        if (!m_pageFresh && placement.height <= fullPage + Epsilon) {
            newPage();
            placement = layoutBand(band);
            continue;
        }
        if (m_pageFresh && available < 1) {
            // The headers leave no room at all: print it anyway rather than loop for ever.
            place(placement);
            takePendingRow();
            break;
        }
        // Taller than a page: print what fits here and go on with the rest on the next page.
        double at = splitPoint(placement, available);
        // When no cut above the bottom keeps every text line and picture whole, a band on a used
        // page starts over on a new page; on a fresh page the cut is forced at the bottom.
        if (at < 1) {
            if (!m_pageFresh) {
                newPage();
                placement = layoutBand(band);
                continue;
            }
            at = available;
        }
        Placement head, tail;
        split(placement, at, &head, &tail);
        place(head);
        // The row counts in the totals once its first part is placed; hasPending is then false, so
        // the tail on the next page adds nothing again.
        takePendingRow();
        newPage();
        placement = tail;
    }
    // The band's cross tables start from the top of its last placed part, on the page where that
    // part landed.
    printCrossTables(band, m_bandTop, m_bandTop);
    return true;
}

void ReportBuilder::printCrossTables(const ReportBand &band, double bandTop, double notAbove)
{
    for (const ReportObject &o : band.objects) {
        if (o.kind != ReportObject::Kind::CrossTable)
            continue;
        const ReportCrossTable::Table table = ReportCrossTable::collect(o, sourceOf(o.link));
        // The object's text is the table's caption, evaluated with field values through resolve,
        // not through the parsed texts.
        const QString caption = ReportExpression::evaluate(o.text, [this](const QString &n) { return resolve(n); },
                                                           QString());
        const ReportPageSetup &setup = m_template.page;
        // The table may use the width from its x position to the right margin.
        const double width = setup.pageSize().width() - setup.leftMargin - setup.rightMargin - o.x;
        const qsizetype page = m_pages.size();
        const double bandBottom = m_y;
        // The table starts at the object's position in the band, but never above notAbove; for the
        // title, that keeps it below the page headers.
        m_y = qMax(notAbove, bandTop + o.y);
        const auto placeLine = [this, &o](const ReportCrossTable::Line &line) {
            Placement p;
            p.height = line.height;
            for (ReportPrimitive cell : line.cells) {
                cell.translate(o.x, 0);
                p.items.append(cell);
            }
            place(p);
        };
        const QList<ReportCrossTable::Slice> slices = ReportCrossTable::layout(o, table, caption, width);
        for (qsizetype i = 0; i < slices.size(); ++i) {
            const ReportCrossTable::Slice &slice = slices.at(i);
            // Columns that did not fit go on the following pages, down first, then across;
            // a header never stands alone at the foot of a page.
            const double opening = slice.header.height + (slice.body.isEmpty() ? 0 : slice.body.first().height);
            // Each slice after the first starts a new page; the first moves on only when its
            // header and first row do not fit and the page already holds content.
            if (i > 0 || (m_y + opening > m_bottom + Epsilon && !m_pageFresh))
                newPage();
            placeLine(slice.header);
            bool rowsHere = false;
            for (const ReportCrossTable::Line &line : slice.body) {
                // A row that no longer fits goes to a new page with the header repeated; at least
                // one row follows each header, even when that row runs past the bottom.
                if (rowsHere && m_y + line.height > m_bottom + Epsilon) {
                    newPage();
                    placeLine(slice.header);
                    rowsHere = false;
                }
                placeLine(line);
                rowsHere = true;
            }
        }
        // When the table stayed on the band's page, the next band starts no higher than the band's
        // own bottom.
        if (m_pages.size() == page)
            m_y = qMax(m_y, bandBottom);
    }
}

void ReportBuilder::startPage()
{
    const ReportPageSetup &setup = m_template.page;
    ReportPage page;
    page.size = setup.pageSize();
    m_pages.append(page);
    m_y = setup.topMargin;
    // Room for the page footer is reserved from the start; the footer itself is laid out in
    // finishPage.
    m_bottom = page.size.height() - setup.bottomMargin - (m_pageFooter ? m_pageFooter->height : 0);
    // Page totals start afresh before the headers that may print them.
    openScope(TotalSlot::Scope::Page);
    // The title prints once, above the page header, and only on the first page.
    if (m_pages.size() == 1 && m_title && holds(m_conditions, m_title))
        place(layoutBand(*m_title));
    if (m_pageHeader && holds(m_conditions, m_pageHeader))
        place(layoutBand(*m_pageHeader));
    if (m_repeatedHeader && holds(m_conditions, m_repeatedHeader))
        place(layoutBand(*m_repeatedHeader));
    if (m_repeatedDetailHeader && holds(m_conditions, m_repeatedDetailHeader))
        place(layoutBand(*m_repeatedDetailHeader));
    // Rows start at m_contentTop, below the headers; the page counts as fresh until something more
    // is placed on it.
    m_contentTop = m_y;
    m_pageFresh = true;
}

void ReportBuilder::finishPage()
{
    if (m_pageFooter && holds(m_conditions, m_pageFooter)) {
        const Placement footer = layoutBand(*m_pageFooter);
        // The footer sits against the bottom margin at the height it is laid out with now, and the
        // page's totals close after it has printed.
        m_y = m_pages.last().size.height() - m_template.page.bottomMargin - footer.height;
        place(footer);
    }
    closeScope(TotalSlot::Scope::Page);
}

void ReportBuilder::newPage()
{
    finishPage();
    startPage();
}

void ReportBuilder::place(const Placement &placement)
{
    QList<ReportPrimitive> &out = m_pages.last().primitives;
    for (ReportPrimitive p : placement.items) {
        // Band coordinates become page coordinates: shifted right by the left margin and down by
        // m_y.
        p.translate(m_template.page.leftMargin, m_y);
        out.append(p);
    }
    m_bandTop = m_y;
    m_y += placement.height;
    // startPage sets the page fresh again after placing its headers; any other placement leaves it
    // used.
    m_pageFresh = false;
}

ReportBuilder::Placement ReportBuilder::layoutBand(const ReportBand &band)
{
    struct Laid {
        const ReportObject *object;
        QString text;
        QList<ReportTextLayout::Line> lines;
        double needed = 0;   // height that shows all of the text
        double y = 0;        // after the hidden lines above it closed up
        QVariant value;      // of a text that is one expression alone
    };
    // The band being laid out is saved and restored, so totalValue can tell whether a pending row
    // belongs to it.
    const ReportBand *outer = m_layingOut;
    m_layingOut = &band;
    const Context context(this);
    const auto resolver = [this](const QString &n) { return resolve(n); };
    // An object's text as printed: parsed once per build where it has one, with totals.
    const auto textOf = [&](const ReportObject &o, const QString &format) {
        const auto it = m_texts.constFind(&o);
        return it != m_texts.constEnd() ? it->evaluate(context, format)
                                        : ReportExpression::evaluate(o.text, resolver, format);
    };
    // The value a text shows when it is one expression and nothing else, so that an export to a
    // sheet can tell a number from a text that only looks like one.
    const auto valueOf = [&](const ReportObject &o) {
        const auto it = m_texts.constFind(&o);
        const ReportExpression::Compiled text = it != m_texts.constEnd() ? *it : ReportExpression::Compiled(o.text);
        if (text.parts.size() != 1 || !text.parts.first().node)
            return QVariant();
        return text.value(context);
    };
    QList<Laid> laid;
    QList<QPair<double, double>> gaps;   // the lines of hidden shrinking objects, top and bottom
    for (const ReportObject &o : band.objects) {
        bool shown = holds(m_conditions, &o);
        // Each object starts at its template height and position.
        Laid l{ &o, {}, {}, double(o.height), double(o.y) };
        if (shown && (o.kind == ReportObject::Kind::Text || o.kind == ReportObject::Kind::ChineseMoney)) {
            l.text = o.kind == ReportObject::Kind::ChineseMoney ? chineseMoneyText(textOf(o, QString()))
                                                                 : textOf(o, o.format);
            if (o.kind == ReportObject::Kind::Text)
                l.value = valueOf(o);
            // A shrinking text whose result is blank counts as hidden.
            shown = !(o.shrink && l.text.trimmed().isEmpty());
        }
        // A hidden object that shrinks leaves a gap that may close up; one that does not shrink
        // keeps its space.
        if (shown)
            laid.append(l);
        else if (o.shrink)
            gaps.append({ double(o.y), double(o.y + o.height) });
    }
    double height = band.height;
    if (!gaps.isEmpty()) {
        // A line closes up only where no shown object reaches into it; what is below moves up.
        std::sort(gaps.begin(), gaps.end());
        QList<QPair<double, double>> closed;
        for (const auto &g : gaps) {
            // A gap that any shown object overlaps stays open; the remaining gaps that touch or
            // overlap are merged into one.
            bool crossed = false;
            for (const Laid &l : laid)
                crossed = crossed || (l.y < g.second - Epsilon && l.y + l.object->height > g.first + Epsilon);
            if (crossed)
                continue;
            if (!closed.isEmpty() && g.first <= closed.last().second)
                closed.last().second = qMax(closed.last().second, g.second);
            else
                closed.append(g);
        }
        for (Laid &l : laid) {
            double shift = 0;
            // An object moves up by the height of every closed gap that lies wholly above its top.
            // For example, with gaps 20–40 and 60–70 closed, an object at 80 moves to 50 and the
            // band loses 30.
            for (const auto &c : closed) {
                if (c.second <= l.object->y + Epsilon)
                    shift += c.second - c.first;
            }
            l.y -= shift;
        }
        for (const auto &c : closed)
            height -= c.second - c.first;
        height = qMax(0.0, height);
    }
    const double baseHeight = height;
    for (Laid &l : laid) {
        const ReportObject &o = *l.object;
        if (o.kind != ReportObject::Kind::Text && o.kind != ReportObject::Kind::ChineseMoney)
            continue;
        // A stretching object grows to show all its lines, and the band grows with it while
        // keeping the space below that object.
        l.lines = ReportTextLayout::layout(l.text, o.font(), o.width - 2 * o.paddingX(), o.wordWrap);
        double content = 2 * o.paddingY();
        for (const ReportTextLayout::Line &line : l.lines)
            content += line.height;
        if (o.stretch) {
            l.needed = qMax<double>(o.height, content);
            const double below = qMax(0.0, baseHeight - (l.y + o.height));
            // For example, in a band 100 tall, an object at 10 with a height of 30 whose text
            // needs 50 has 60 below it, so the band becomes 10 + 50 + 60 = 120.
            height = qMax(height, l.y + l.needed + below);
        }
    }
    // growth is how much the band grew; every stretching object grows by at least that much, so
    // stretching objects side by side keep the same height.
    const double growth = height - baseHeight;

    Placement placement;
    placement.height = height;
    for (const Laid &l : laid) {
        const ReportObject &o = *l.object;
        const double h = o.stretch ? qMax(l.needed, o.height + growth) : double(o.height);
        ReportPrimitive p;
        p.rect = QRectF(o.x, l.y, o.width, h);
        p.color = o.color;
        p.fill = o.fill;
        p.frame = o.frame;
        p.lineWidth = o.lineWidth;
        switch (o.kind) {
        case ReportObject::Kind::Text:
        case ReportObject::Kind::ChineseMoney: {
            // An empty text with neither fill nor frame prints nothing.
            if (l.text.isEmpty() && !o.fill.isValid() && !o.frame)
                continue;
            p.kind = ReportPrimitive::Kind::Text;
            p.font = o.font();
            p.hAlign = int(o.hAlign & Qt::AlignHorizontal_Mask);
            p.value = l.value;
            double content = 0;
            for (const ReportTextLayout::Line &line : l.lines)
                content += line.height;
            const double room = h - 2 * o.paddingY() - content;
            double y = l.y + o.paddingY();
            // Vertical alignment uses only spare room; text taller than its box starts at the top
            // padding.
            if (room > 0 && (o.vAlign & Qt::AlignVCenter))
                y += room / 2;
            else if (room > 0 && (o.vAlign & Qt::AlignBottom))
                y += room;
            for (const ReportTextLayout::Line &line : l.lines) {
                p.lines.append({ line.text,
                                 QRectF(o.x + o.paddingX(), y, o.width - 2 * o.paddingX(), line.height),
                                 line.wrapped });
                y += line.height;
            }
            break;
        }
        case ReportObject::Kind::Line:
            p.kind = ReportPrimitive::Kind::Line;
            // A line runs corner to corner of its box, so a zero height gives a horizontal line
            // and a zero width a vertical one.
            p.line = QLineF(o.x, l.y, o.x + o.width, l.y + h);
            break;
        case ReportObject::Kind::Rect:
            p.kind = ReportPrimitive::Kind::Rect;
            break;
        case ReportObject::Kind::Picture: {
            QImage image;
            // Without a source the embedded image prints. Otherwise the first name in the source
            // expression, or the trimmed source itself when it holds no name, is resolved as a
            // field or a variable.
            if (o.source.trimmed().isEmpty()) {
                image = QImage::fromData(o.imageData);
            } else {
                const QStringList names = ReportExpression::names(o.source);
                image = pictureFrom(resolve(names.isEmpty() ? o.source.trimmed() : names.first()));
            }
            if (image.isNull())
                continue;
            p.kind = ReportPrimitive::Kind::Image;
            p.image = image;
            p.fit = int(o.fit);
            break;
        }
        case ReportObject::Kind::RichText:
            // Rich text and angled labels replace p with a primitive of their own, built on the
            // possibly stretched rect.
            p = ReportRichText::layout(o, p.rect, resolver);
            break;
        case ReportObject::Kind::Barcode:
            // A bar code adds its own list of primitives, the bars and the text, straight to the
            // placement.
            placement.items += ReportBarcode::layout(o, p.rect, textOf(o, QString()));
            continue;
        case ReportObject::Kind::AngledLabel:
            p = ReportAngledLabel::layout(o, p.rect, textOf(o, o.format));
            break;
        case ReportObject::Kind::CrossTable:
            continue;   // printed below its band's other objects, across pages (printCrossTables)
        }
        placement.items.append(p);
    }
    m_layingOut = outer;
    return placement;
}

double ReportBuilder::splitPoint(const Placement &placement, double available)
{
    // Move the cut up until it runs between the lines of every text and above every picture
    // it would otherwise cross; each move may cross something new, so repeat until it holds.
    double at = available;
    for (bool moved = true; moved && at >= 1;) {
        moved = false;
        for (const ReportPrimitive &p : placement.items) {
            // Only items that the cut runs through can move it.
            if (p.rect.top() >= at - Epsilon || p.rect.bottom() <= at + Epsilon)
                continue;
            double limit = at;
            if (p.keptWhole()) {
                // An item kept whole moves the cut up to its top.
                limit = p.rect.top();
            } else if (p.kind == ReportPrimitive::Kind::Text) {
                for (const ReportPrimitive::TextLine &l : p.lines) {
                    if (l.rect.top() < at - Epsilon && l.rect.bottom() > at + Epsilon)
                        limit = l.rect.top();
                }
            }
            if (limit < at - Epsilon) {
                at = limit;
                moved = true;
            }
        }
    }
    // For example, with 100 available and a text line spanning 95–110, the cut moves to 95; if a
    // picture then spans 90–130, the next round moves it to 90. A result below 1 tells printBand
    // that nothing fits above the cut.
    return at;
}

void ReportBuilder::split(const Placement &whole, double at, Placement *head, Placement *tail)
{
    // Items wholly above the cut stay in the head, and items wholly below move up by at so that
    // the tail starts at its own top; an item that crosses the cut is cut in two.
    head->height = at;
    tail->height = whole.height - at;
    for (const ReportPrimitive &p : whole.items) {
        if (p.rect.bottom() <= at + Epsilon) {
            head->items.append(p);
            continue;
        }
        if (p.rect.top() >= at - Epsilon) {
            ReportPrimitive moved = p;
            moved.translate(0, -at);
            tail->items.append(moved);
            continue;
        }
        if (p.keptWhole()) {
            // Only a forced cut gets here: it stays whole where it starts.
            head->items.append(p);
            continue;
        }
        ReportPrimitive top = p;
        ReportPrimitive bottom = p;
        top.rect.setBottom(at);
        bottom.rect.setTop(at);
        switch (p.kind) {
        case ReportPrimitive::Kind::Text:
            top.lines.clear();
            bottom.lines.clear();
            // Neither part shows the whole value.
            top.value = bottom.value = QVariant();
            for (const ReportPrimitive::TextLine &l : p.lines)
                (l.rect.bottom() <= at + Epsilon ? top.lines : bottom.lines).append(l);
            // The cut edge of a framed text stays open, as on a continued form.
            top.frame &= ~ReportObject::FrameBottom;
            bottom.frame &= ~ReportObject::FrameTop;
            break;
        case ReportPrimitive::Kind::Line:
            if (isVerticalLine(p)) {
                const double y1 = qMin(p.line.y1(), p.line.y2());
                const double y2 = qMax(p.line.y1(), p.line.y2());
                top.line = QLineF(p.line.x1(), y1, p.line.x1(), at);
                // The lower part of a vertical line starts at the cut and is drawn from the top of
                // the tail.
                bottom.line = QLineF(p.line.x1(), at, p.line.x1(), y2);
            } else {
                // A slanted or horizontal line that crosses the cut stays whole in the head.
                head->items.append(p);
                continue;
            }
            break;
        case ReportPrimitive::Kind::Rect:
            // A rectangle is split by the edges already set on top and bottom.
            break;
        case ReportPrimitive::Kind::Image:
        case ReportPrimitive::Kind::RichText:
        case ReportPrimitive::Kind::Bars:
            break;   // kept whole above
        }
        head->items.append(top);
        bottom.translate(0, -at);
        tail->items.append(bottom);
    }
}

ReportDataLink *ReportBuilder::linkNamed(const QString &name) const
{
    for (ReportDataLink *l : m_env.links) {
        // Null links are skipped; the first link whose name matches case-insensitively wins.
        if (l && l->name().compare(name, Qt::CaseInsensitive) == 0)
            return l;
    }
    return nullptr;
}

ReportDataSource *ReportBuilder::sourceOf(const QString &linkName) const
{
    const ReportDataLink *l = linkNamed(linkName);
    return l ? l->source() : nullptr;
}

QVariant ReportBuilder::resolve(const QString &name) const
{
    // A name with a dot after its first character is a field of the link named before the dot,
    // when such a link exists; otherwise the name is tried as a built-in and then as a variable.
    const qsizetype dot = name.indexOf(QLatin1Char('.'));
    if (dot > 0) {
        if (const ReportDataLink *l = linkNamed(name.left(dot))) {
            const QString field = name.mid(dot + 1).trimmed();
            const ReportDataSource *source = l->source();
            if (!source)
                return {};
            // Fields of the frozen source read the copied row, whose keys are lower case.
            if (source == m_frozenSource)
                return m_frozenRow.value(field.toLower());
            return source->value(field);
        }
    }
    if (name == ReportExpression::PageNumberName)
        return int(m_pages.size());
    // In a one-pass build, and in the first pass of a two-pass one, the page count reads as the
    // number of pages so far.
    if (name == ReportExpression::PageCountName)
        return m_pageCount > 0 ? m_pageCount : int(m_pages.size());
    if (name == ReportExpression::DateName)
        return m_env.now.date();
    if (name == ReportExpression::TimeName)
        return m_env.now.time().toString(QStringLiteral("hh:mm:ss"));
    if (name == ReportExpression::LineNumberName)
        return m_lineNumber;
    // Any other name goes to the value handler; without one it gives an invalid value.
    return m_env.variables ? m_env.variables(name) : QVariant();
}
