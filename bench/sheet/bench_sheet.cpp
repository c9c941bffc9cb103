// Our .xls writer against libxlsxwriter writing the same cells as .xlsx: 20,000 rows x 40 columns
// of text, repeated text, numbers, dates and integers; the last line prints the time ratio (below
// 1: ours is faster). Our .xls reader reading that file, and a file with one number in the last
// column (IV) of each row; both report the heap the read workbook holds per stored cell
// (bytes_per_cell), which must follow the cells present, not the last row times the last column.
#include "xls_reader.h"
#include "xls_writer.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <xlsxwriter.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr int Rows = 20000;
constexpr int Columns = 40;

QTemporaryDir &folder()
{
    static QTemporaryDir dir;
    return dir;
}

QString path(const char *name) { return folder().filePath(QString::fromLatin1(name)); }

const Workbook &data()
{
    static const Workbook book = [] {
        static const char *departments[] = {"人事部", "财务部", "生产一车间", "销售部", "办公室"};
        Sheet sheet("职员");
        for (int r = 0; r < Rows; ++r) {
            for (int c = 0; c < Columns; ++c) {
                switch (c % 5) {
                case 0:
                    sheet.setCell(r, c, Cell::text(QStringLiteral("职员%1-%2").arg(r).arg(c)));
                    break;
                case 1:
                    sheet.setCell(r, c, Cell::text(QString::fromUtf8(departments[(r + c) % 5])));
                    break;
                case 2:
                    sheet.setCell(r, c, Cell::number(r * 1.25 + c));
                    break;
                case 3:
                    sheet.setCell(r, c, Cell::dateTime(QDateTime(QDate(1960, 1, 1).addDays(r + c), QTime(0, 0), Qt::UTC), 14));
                    break;
                default:
                    sheet.setCell(r, c, Cell::number(r * Columns + c));
                    break;
                }
            }
        }
        Workbook w;
        w.addSheet(std::move(sheet));
        return w;
    }();
    return book;
}

// The same cells as libxlsxwriter takes them: UTF-8 texts, numbers, dates. Prepared outside
// the timed loop, so libxlsxwriter is not charged for converting our model.
struct PlainCell {
    int kind;   // 0 text, 1 number, 2 date
    std::string text;
    double number = 0;
    lxw_datetime date{};
};

const std::vector<PlainCell> &plainCells()
{
    static const std::vector<PlainCell> cells = [] {
        std::vector<PlainCell> out;
        const Sheet &sheet = data().sheet(0);
        for (int r = 0; r < Rows; ++r) {
            for (int c = 0; c < Columns; ++c) {
                const Cell &cell = sheet.cell(r, c);
                PlainCell p;
                if (cell.kind() == Cell::Text) {
                    p.kind = 0;
                    p.text = cell.value().toString().toStdString();
                } else if (cell.kind() == Cell::DateTime) {
                    p.kind = 2;
                    const QDate d = cell.value().toDateTime().date();
                    p.date = lxw_datetime{d.year(), d.month(), d.day(), 0, 0, 0.0};
                } else {
                    p.kind = 1;
                    p.number = cell.value().toDouble();
                }
                out.push_back(std::move(p));
            }
        }
        return out;
    }();
    return cells;
}

void writeXls(benchmark::State &state)
{
    const Workbook &book = data();
    for (auto _ : state)
        XlsWriter::write(book, path("ours.xls"));
    state.SetItemsProcessed(state.iterations() * Rows * Columns);
}

void writeXlsxWithLibxlsxwriter(benchmark::State &state)
{
    const std::vector<PlainCell> &cells = plainCells();
    const std::string file = path("libxlsxwriter.xlsx").toStdString();
    for (auto _ : state) {
        lxw_workbook *workbook = workbook_new(file.c_str());
        lxw_worksheet *worksheet = workbook_add_worksheet(workbook, "职员");
        lxw_format *date = workbook_add_format(workbook);
        format_set_num_format_index(date, 14);
        size_t i = 0;
        for (int r = 0; r < Rows; ++r) {
            for (int c = 0; c < Columns; ++c, ++i) {
                const PlainCell &p = cells[i];
                if (p.kind == 0)
                    worksheet_write_string(worksheet, lxw_row_t(r), lxw_col_t(c), p.text.c_str(), nullptr);
                else if (p.kind == 1)
                    worksheet_write_number(worksheet, lxw_row_t(r), lxw_col_t(c), p.number, nullptr);
                else
                    worksheet_write_datetime(worksheet, lxw_row_t(r), lxw_col_t(c),
                                             const_cast<lxw_datetime *>(&p.date), date);
            }
        }
        if (workbook_close(workbook) != LXW_NO_ERROR)
            state.SkipWithError("libxlsxwriter failed");
    }
    state.SetItemsProcessed(state.iterations() * Rows * Columns);
}

void ensureReadInput()
{
    if (!QFile::exists(path("input.xls")))
        XlsWriter::write(data(), path("input.xls"));
}

// One number in column IV of each row.
void ensureLastColumnInput()
{
    if (QFile::exists(path("last-column.xls")))
        return;
    Sheet sheet("职员");
    for (int r = 0; r < Rows; ++r)
        sheet.setCell(r, 255, Cell::number(r));
    Workbook book;
    book.addSheet(std::move(sheet));
    XlsWriter::write(book, path("last-column.xls"));
}

size_t heapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// Reads the file over and over; the heap one read workbook holds is measured once, untimed.
void readFile(benchmark::State &state, const char *name, int cells)
{
    {
        const size_t before = heapInUse();
        const Workbook book = XlsReader::read(path(name));
        state.counters["bytes_per_cell"] = double(heapInUse() - before) / cells;
    }
    for (auto _ : state) {
        const Workbook book = XlsReader::read(path(name));
        benchmark::DoNotOptimize(book.sheet(0).usedRowCount());
    }
    state.SetItemsProcessed(state.iterations() * cells);
}

void readXls(benchmark::State &state)
{
    ensureReadInput();
    readFile(state, "input.xls", Rows * Columns);
}

void readXlsLastColumn(benchmark::State &state)
{
    ensureLastColumnInput();
    readFile(state, "last-column.xls", Rows);
}

BENCHMARK(writeXls)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(writeXlsxWithLibxlsxwriter)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(readXls)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(readXlsLastColumn)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Keeps each benchmark's mean time per iteration for the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> seconds;

    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs) {
            if (run.run_type == Run::RT_Iteration && run.iterations > 0)
                seconds[run.run_name.function_name] = run.real_accumulated_time / double(run.iterations);
        }
    }
};

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto ratio = [&reporter](const char *ours, const char *theirs, const char *label) {
        const auto a = reporter.seconds.find(ours);
        const auto b = reporter.seconds.find(theirs);
        if (a != reporter.seconds.end() && b != reporter.seconds.end() && b->second > 0)
            std::printf("ratio %s: %.3f (ours %.1f ms, theirs %.1f ms; below 1 means ours is faster)\n", label,
                        a->second / b->second, a->second * 1000, b->second * 1000);
    };
    ratio("writeXls", "writeXlsxWithLibxlsxwriter", ".xls writer / libxlsxwriter .xlsx");
    benchmark::Shutdown();
    return 0;
}
