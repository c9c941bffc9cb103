/*
 * Builds a cross table in two steps. collect walks a data source once: it gives each distinct
 * row-field and column-field text an index in the order it first appears, adds one (count) or the
 * value field (sum) into a hash of cells, and then derives the row, column and grand totals from
 * those cells. layout turns the resulting Table into slices of columns that fit a width; each
 * slice has a header line, one body line per row and a total row. Every printed cell comes from
 * the local cell helper, which centres its wrapped text vertically.
 */
#include "report_cross_table.h"

#include "report_data_source.h"
#include "report_expression.h"
#include "report_text_layout.h"

namespace {

const QString TotalCaption = QStringLiteral("合计");

// Returns the position of key in keys, appending it first when it is new; index mirrors keys so
// the lookup is a hash probe. For example, keys [A, B] and key C give 2 and keys become [A, B, C];
// a repeated A gives 0 and changes nothing.
int indexOf(QStringList &keys, QHash<QString, int> &index, const QString &key)
{
    const auto it = index.constFind(key);
    if (it != index.constEnd())
        return it.value();
    keys.append(key);
    index.insert(key, int(keys.size()) - 1);
    return int(keys.size()) - 1;
}

// A cell of the table; a count or sum carries its number, for an export to a sheet.
ReportPrimitive cell(const ReportObject &o, double x, double width, double height, const QString &text,
                     int hAlign, bool header, const QVariant &value = {})
{
    ReportPrimitive p;
    p.kind = ReportPrimitive::Kind::Text;
    p.value = value;
    p.rect = QRectF(x, 0, width, height);
    p.font = o.font();
    p.font.setBold(o.bold || header);
    p.color = o.color;
    // Header cells are bold and take the object's fill; body cells get an invalid QColor, so no
    // fill, and are bold only if the object is.
    p.fill = header ? o.fill : QColor();
    p.frame = ReportObject::FrameAll;
    p.lineWidth = o.lineWidth;
    p.hAlign = hAlign;
    // inner is the width left for text after padding on both sides; the lines are wrapped at that
    // width and later placed at x plus PaddingX.
    const double inner = width - 2 * ReportTextLayout::PaddingX;
    double y = 0;
    const QList<ReportTextLayout::Line> lines = ReportTextLayout::layout(text, p.font, inner, false);
    for (const ReportTextLayout::Line &l : lines)
        y += l.height;
    // Centres the block of lines: their total height is taken from the cell height and halved, but
    // never less than PaddingY. For example, height 50 with two lines of 15 gives (50 - 30) / 2 =
    // 10, raised to PaddingY if that is larger; text taller than the cell starts at PaddingY and
    // runs past the bottom.
    y = qMax(ReportTextLayout::PaddingY, (height - y) / 2);
    for (const ReportTextLayout::Line &l : lines) {
        p.lines.append({ l.text, QRectF(x + ReportTextLayout::PaddingX, y, inner, l.height), l.wrapped });
        y += l.height;
    }
    return p;
}

} // namespace

ReportCrossTable::Table ReportCrossTable::collect(const ReportObject &o, ReportDataSource *source)
{
    Table t;
    // With no source the Table is empty, and layout then prints only the caption, total column and
    // total row.
    if (!source)
        return t;
    QHash<QString, int> rowIndex, columnIndex;
    const bool count = o.cellFunction == ReportObject::CellFunction::Count;
    // Every row the source yields counts. Titles are the field values formatted with no format, so
    // values that format alike share a row or column.
    for (source->first(); !source->eof(); source->next()) {
        const int r = indexOf(t.rows, rowIndex, ReportExpression::formatValue(source->value(o.rowField), QString()));
        const int c = indexOf(t.columns, columnIndex,
                              ReportExpression::formatValue(source->value(o.columnField), QString()));
        // Without a value field each row adds one, so count and sum both count rows. With one, a
        // null or invalid value adds zero; count adds one per non-null value, and sum adds the
        // number, trimming strings first (a string that does not parse adds 0).
        double add = 1;
        if (!o.valueField.isEmpty()) {
            const QVariant v = source->value(o.valueField);
            // NULL adds nothing and is not counted, as in SQL.
            if (v.isNull() || !v.isValid())
                add = 0;
            else if (!count)
                add = v.typeId() == QMetaType::QString ? v.toString().trimmed().toDouble() : v.toDouble();
        }
        // operator[] creates a zero cell on first use, so a cell exists once any row falls in it,
        // even if that row added zero; layout then prints 0 instead of leaving the cell blank.
        t.cells[{ r, c }] += add;
    }
    // Totals are summed from the finished cells, so they always agree with what the body prints.
    t.rowTotals.fill(0, t.rows.size());
    t.columnTotals.fill(0, t.columns.size());
    for (auto it = t.cells.cbegin(); it != t.cells.cend(); ++it) {
        t.rowTotals[it.key().first] += it.value();
        t.columnTotals[it.key().second] += it.value();
        t.total += it.value();
    }
    return t;
}

QList<ReportCrossTable::Slice> ReportCrossTable::layout(const ReportObject &o, const Table &t,
                                                        const QString &caption, double width)
{
    const auto number = [&o](double v) { return ReportExpression::formatValue(v, o.format); };
    const int left = int(Qt::AlignLeft), center = int(Qt::AlignHCenter), right = int(Qt::AlignRight);
    // The total column is the last column.
    const int columns = int(t.columns.size()) + 1;
    // fit is how many cell widths fit beside the row-title column, at least one so every slice
    // advances. For example, width 1900, headerWidth 400 and cellWidth 300 give 1500 / 300 = 5;
    // with 6 data columns plus the total column (7), the slices hold columns 0–4 and 5–6.
    const int fit = qMax(1, int((width - o.headerWidth) / o.cellWidth));
    QList<Slice> slices;
    for (int first = 0; first < columns; first += fit) {
        const int last = qMin(columns, first + fit);
        Slice s;
        s.header.height = o.cellHeight;
        // Each slice repeats the caption cell at x 0 and places its columns from headerWidth,
        // counting from the slice's first column so every slice starts flush left.
        s.header.cells.append(cell(o, 0, o.headerWidth, o.cellHeight, caption, center, true));
        for (int c = first; c < last; ++c) {
            const QString title = c < t.columns.size() ? t.columns.at(c) : TotalCaption;
            s.header.cells.append(cell(o, o.headerWidth + (c - first) * o.cellWidth, o.cellWidth,
                                       o.cellHeight, title, center, true));
        }
        // Runs one past the last row; that extra index is the total row.
        for (int r = 0; r <= t.rows.size(); ++r) {
            const bool totalRow = r == t.rows.size();
            Line line;
            line.height = o.cellHeight;
            line.cells.append(cell(o, 0, o.headerWidth, o.cellHeight, totalRow ? TotalCaption : t.rows.at(r),
                                   left, true));
            for (int c = first; c < last; ++c) {
                const bool totalColumn = c == t.columns.size();
                QVariant value;
                // The grand total goes in the corner, column totals along the bottom, row totals
                // down the total column, and otherwise the cell if present. An absent cell leaves
                // value invalid and prints blank; present cells also carry their number for
                // export.
                if (totalRow && totalColumn)
                    value = t.total;
                else if (totalRow)
                    value = t.columnTotals.at(c);
                else if (totalColumn)
                    value = t.rowTotals.at(r);
                else if (t.hasValue(r, c))
                    value = t.value(r, c);
                line.cells.append(cell(o, o.headerWidth + (c - first) * o.cellWidth, o.cellWidth, o.cellHeight,
                                       value.isValid() ? number(value.toDouble()) : QString(), right, false, value));
            }
            s.body.append(line);
        }
        slices.append(s);
    }
    return slices;
}
