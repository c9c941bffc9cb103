// A look at the grids as a clerk sees them: a staff list (frozen columns, filter row, title sort
// markers, footers, row colours, check boxes) and a summary table with two-level titles and sum
// footers. With --pdf <file> the staff list is printed to PDF, with --png <prefix> to one
// picture per page; with --preview its print preview opens; with --narrow the window is narrow
// and the list scrolled to the right.
#include "data_grid.h"
#include "data_set.h"
#include "grid_printer.h"
#include "grid_title_sort.h"

#include <QApplication>
#include <QDate>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>
#include <QSplitter>
#include <QVBoxLayout>
#include <QWidget>

namespace {

// Appends one row and sets its fields by index in list order, then posts it. Fields past the end
// of the list get no value: the staff rows give 11 values and leave the lookup field DeptName,
// added last, alone.
void add(DataSet &set, const QVariantList &values)
{
    set.append();
    for (int i = 0; i < values.size(); ++i)
        set.setValue(i, values.at(i));
    set.post();
}

}   // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();

    DataSet depts;
    depts.addField(QStringLiteral("Id"), QMetaType::Int);
    depts.addField(QStringLiteral("Name"), QMetaType::QString, 50);
    depts.openInMemory();
    const QStringList deptNames = {"人事部", "财务部", "办公室", "生产一车间", "销售部"};
    for (int i = 0; i < deptNames.size(); ++i)
        add(depts, {i + 1, deptNames[i]});

    DataSet staff;
    staff.addField(QStringLiteral("Code"), QMetaType::QString, 10).setLabel(QStringLiteral("职员编号"));
    staff.addField(QStringLiteral("Name"), QMetaType::QString, 20).setLabel(QStringLiteral("职员姓名"));
    staff.addField(QStringLiteral("Sex"), QMetaType::QString, 2).setLabel(QStringLiteral("性别"));
    staff.addField(QStringLiteral("CSRQ"), QMetaType::QDate).setLabel(QStringLiteral("出生日期"));
    staff.addField(QStringLiteral("Age"), QMetaType::Int).setLabel(QStringLiteral("年龄"));
    staff.addField(QStringLiteral("Pay"), QMetaType::Double).setLabel(QStringLiteral("工资"));
    staff.addField(QStringLiteral("DeptId"), QMetaType::Int);
    staff.addField(QStringLiteral("State"), QMetaType::QString, 10).setLabel(QStringLiteral("职员状态"));
    staff.addField(QStringLiteral("YDDH"), QMetaType::QString, 20).setLabel(QStringLiteral("移动电话"));
    staff.addField(QStringLiteral("Email"), QMetaType::QString, 40).setLabel(QStringLiteral("电子邮件"));
    staff.addField(QStringLiteral("Active"), QMetaType::Int).setLabel(QStringLiteral("在岗"));
    // DeptName shows the Name of the depts row whose Id equals DeptId. DeptId runs 1 to 5,
    // matching the Ids i + 1 given above.
    staff.addLookupField(QStringLiteral("DeptName"), QStringLiteral("DeptId"), &depts, QStringLiteral("Id"),
                         QStringLiteral("Name"))
        .setLabel(QStringLiteral("部门名称"));
    staff.openInMemory();
    const QStringList surnames = {"张", "李", "王", "赵", "刘", "陈"};
    const QStringList given = {"伟", "芳", "娜", "秀英", "敏", "静", "丽", "强"};
    // Row i = 0, for example, gives code 0001, 张伟, 女 (i % 3 is 0), born 1970-01-01, age 25, pay
    // 2800, department 1, 退休 (i % 7 is 0), phone 13900000000 and Active 0. The day 1 + i % 27
    // never passes 27, so every month has it.
    for (int i = 0; i < 40; ++i) {
        add(staff, {QStringLiteral("%1").arg(i + 1, 4, 10, QLatin1Char('0')), surnames[i % 6] + given[i % 8],
                    i % 3 ? "男" : "女", QDate(1970 + i % 30, 1 + i % 12, 1 + i % 27), 25 + i % 30,
                    2800 + 37.5 * i, 1 + i % 5, i % 7 ? "在职" : "退休",
                    QStringLiteral("13%1").arg(900000000 + i * 1234567), QStringLiteral("user%1@example.cn").arg(i),
                    i % 4 ? 1 : 0});
    }
    // Back to the first row after the appends leave the cursor on the last.
    staff.first();

    auto *list = new DataGrid;
    list->setDataSet(&staff);
    // The columns are chosen by hand: DeptId stays hidden behind DeptName, and Active comes before
    // YDDH, out of field order.
    list->clearColumns();
    // With the next two footers this reads 共, the row count, 名 across the first three columns.
    list->addColumn(QStringLiteral("Code"), {}, 70).setFooter(GridFooterKind::Text, QStringLiteral("共"));
    list->addColumn(QStringLiteral("Name"), {}, 80).setFooter(GridFooterKind::Count, {}, Qt::AlignCenter);
    list->addColumn(QStringLiteral("Sex"), {}, 44).setAlignment(Qt::AlignCenter)
        .setFooter(GridFooterKind::Text, QStringLiteral("名"), Qt::AlignLeft | Qt::AlignVCenter);
    list->addColumn(QStringLiteral("CSRQ"), {}, 90);
    list->addColumn(QStringLiteral("Age"), {}, 70);
    list->addColumn(QStringLiteral("Pay"), {}, 90).setFooter(GridFooterKind::Sum);
    list->addColumn(QStringLiteral("DeptName"), {}, 100);
    list->addColumn(QStringLiteral("State"), {}, 70);
    list->addColumn(QStringLiteral("Active"), {}, 44).setCheckBox();
    list->addColumn(QStringLiteral("YDDH"), {}, 110);
    list->addColumn(QStringLiteral("Email"), {}, 170);
    list->setReadOnly(true);
    // Code and Name stay in place when the grid scrolls sideways.
    list->setFrozenCount(2);
    list->setEvenRowColor(QColor(254, 255, 240));
    list->setFilterRowVisible(true);
    // Index 7 counts the columns added above from 0: Code, Name, Sex, CSRQ, Age, Pay, DeptName,
    // then State.
    list->setFilterCellText(7, QStringLiteral("在职"));
    QObject::connect(list, &DataGrid::titleBtnClick, list, [list](int, GridColumn *c) { GridTitleSort(list, c); });
    // Calls the sort as title clicks would: once on Age (column 4) and twice on Pay (column 5).
    GridTitleSort(list, &list->column(4));
    GridTitleSort(list, &list->column(5));
    GridTitleSort(list, &list->column(5));

    DataSet summary;
    summary.addField(QStringLiteral("Name"), QMetaType::QString, 20);
    for (int i = 0; i < 6; ++i)
        summary.addField(QStringLiteral("f%1").arg(i), QMetaType::Double);
    summary.openInMemory();
    const QStringList forms = {"合同制", "临时工", "劳务派遣"};
    for (int r = 0; r < 5; ++r)
        add(summary, {deptNames[r], r + 2, r % 3, r * 2 + 1, 1, r + 4, r});
    auto *table = new DataGrid;
    table->setDataSet(&summary);
    // No columns are added to this grid, so it uses the columns setDataSet gives it, and column(0)
    // is taken to be Name.
    table->column(0).setCaption(QStringLiteral("所属部门")).setFooter(GridFooterKind::Text, QStringLiteral("合计"), Qt::AlignCenter);
    for (int i = 0; i < 6; ++i)
        table->column(i + 1).setCaption(forms[i / 2] + (i % 2 ? "|女" : "|男")).setWidth(64)
            .setFooter(GridFooterKind::Sum);
    table->setTwoLevelTitles(true);
    table->setReadOnly(true);
    table->setFrozenCount(1);
    table->setAutoSortMarking(true);
    table->setOddRowColor(QColor(255, 255, 240));
    table->column(2).setSortMarker(GridSortMarker::Down);

    auto *window = new QWidget;
    window->setWindowTitle(QStringLiteral("列表演示"));
    auto *layout = new QVBoxLayout(window);
    auto *split = new QSplitter(Qt::Vertical);
    split->addWidget(list);
    split->addWidget(table);
    split->setSizes({480, 220});
    layout->addWidget(split);
    window->resize(1180, 760);

    // Prints the staff list, not the summary table.
    GridPrinter printer(list);
    printer.setMargins(QMarginsF(10, 10, 10, 10));
    printer.setHeaderLines({QStringLiteral("职员档案列表"), QStringLiteral("在职职员")});
    QFont header(QStringLiteral("宋体"));
    header.setPixelSize(16);
    printer.setHeaderFont(header);
    printer.setFooterLeft(QStringLiteral("&[Date]"));
    // &[Page] and &[Pages] are filled in with the page number and the page count.
    printer.setFooterRight(QStringLiteral("第&[Page]页 共&[Pages]页"));
    // Index 0 is the program itself, so at > 0 rules out an option read from there, and at + 1 <
    // size makes sure a file name follows. The exit code is 0 only for a positive result.
    if (const int at = args.indexOf(QStringLiteral("--pdf")); at > 0 && at + 1 < args.size())
        return printer.printToPdf(args.at(at + 1)) > 0 ? 0 : 1;
    if (const int at = args.indexOf(QStringLiteral("--png")); at > 0 && at + 1 < args.size()) {
        // Each page as a picture at 150 dpi: <prefix>1.png, <prefix>2.png …
        const qreal dpi = 150;
        // A4 is 210 × 297 mm, so at 150 dpi: 210 / 25.4 × 150 ≈ 1240 by 297 / 25.4 × 150 ≈ 1754
        // pixels.
        QImage page(QSize(qRound(210 / 25.4 * dpi), qRound(297 / 25.4 * dpi)), QImage::Format_RGB32);
        // 150 dots per inch is 150 / 0.0254 ≈ 5906 dots per metre.
        page.setDotsPerMeterX(qRound(dpi / 0.0254));
        page.setDotsPerMeterY(qRound(dpi / 0.0254));
        page.fill(Qt::white);
        int n = 1;
        QPainter painter(&page);
        // The callback runs at each page break. It ends the painter, saves the finished page under
        // the next number, clears the image and starts painting again. The last page is saved
        // after paint returns.
        printer.paint(painter, QRectF(page.rect()), dpi, [&] {
            painter.end();
            page.save(args.at(at + 1) + QString::number(n++) + QStringLiteral(".png"));
            page.fill(Qt::white);
            painter.begin(&page);
        });
        painter.end();
        page.save(args.at(at + 1) + QString::number(n) + QStringLiteral(".png"));
        return 0;
    }
    if (args.contains(QStringLiteral("--narrow"))) {
        // Frozen columns at work: a narrow window scrolled to the right.
        window->resize(640, 760);
        // The timer fires only once the event loop runs, after show(); the scroll bar then moves
        // to its maximum.
        QTimer::singleShot(200, list, [list] { list->horizontalScrollBar()->setValue(list->horizontalScrollBar()->maximum()); });
    }
    window->show();
    // The preview opens over the shown window before the event loop starts.
    if (args.contains(QStringLiteral("--preview")))
        printer.preview(window);
    return app.exec();
}
