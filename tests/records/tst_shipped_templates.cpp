// Every template the program ships, printed from every window that prints it: each field the
// template names must be in the dataset the window binds to that link, and each printed column
// must show its value. A field the window lacks prints as an empty (or marked) column, which the
// operator only notices on paper.

#include "app_context.h"
#include "archive_printing.h"
#include "choosers.h"
#include "data_set.h"
#include "pdf_reader.h"
#include "program_globals.h"
#include "record_query_window.h"
#include "record_window.h"
#include "report.h"
#include "report_data_link.h"
#include "report_data_source.h"
#include "report_objects.h"
#include "report_renderer.h"
#include "schema.h"
#include "schema_tables.h"
#include "scripted_ui.h"
#include "staffer_edit_form.h"
#include "staffer_query_form.h"
#include "test_db.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

// The fixture dates each staff member's records 2024-02-11 and 2024-02-12, which fall inside this
// range, so every record window lists both staff members.
const QDate kToday(2024, 3, 15);   // the record windows open on 2024-02-01 to 2024-03-15

// Returns a 60 by 80 dark blue image as JPEG bytes. Every Blob column gets it, so a picture object
// bound to a photo column has an image to draw and shows up as a non-null image primitive.
QByteArray jpegPicture()
{
    QImage photo(60, 80, QImage::Format_RGB32);
    photo.fill(Qt::darkBlue);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    photo.save(&buffer, "JPG");
    return jpeg;
}

// A value for every column of a table, as a clerk would have filled the whole form: texts are
// the column's name and the row's number (cut to the column's size), so a printed cell says
// which column it came from; with `whole`, texts go on to fill the column's size.
QVariantMap filledRow(const QString &table, int number, bool whole = false)
{
    QVariantMap row;
    const TableDef *def = FindTable(table);
    Q_ASSERT(def);
    for (const FieldDef &f : def->fields) {
        // Key columns get no value here; for staff rows the fixture adds Id itself.
        if (f.primaryKey || f.type == FieldType::AutoKey)
            continue;
        switch (f.type) {
        case FieldType::Text: {
            // Example with `whole`: field XM of size 5 and row 1 gives "XM1", which grows to
            // "XM1记录全文" (7 characters); right(5) then keeps "1记录全文". Without `whole`, "XM1" fits
            // and stays as it is. A size of 0 means no cut and no filling, because the loop's
            // condition can never hold.
            QString text = f.name + QString::number(number);
            while (whole && text.size() < f.size)
                text += QStringLiteral("记录全文");
            row.insert(f.name, f.size > 0 && text.size() > f.size ? text.right(f.size) : text);
            break;
        }
        case FieldType::Integer:
        case FieldType::SmallInt:
            // Every integer column gets 1, whatever the row number.
            row.insert(f.name, 1);
            break;
        case FieldType::Float:
        case FieldType::Decimal:
            // Row 1 gets 1201.5 and row 2 gets 1202.5, so the two rows print different amounts.
            row.insert(f.name, 1200.5 + number);
            break;
        case FieldType::Date:
            // Row 1 gets 1990-01-02 and row 2 gets 1990-01-03.
            row.insert(f.name, QDate(1990, 1, 1).addDays(number));
            break;
        case FieldType::Blob:
            row.insert(f.name, jpegPicture());
            break;
        // This case never runs because auto keys are skipped above; it is listed so that the
        // switch names every field type.
        case FieldType::AutoKey:
            break;
        }
    }
    return row;
}

// Each map key becomes both a column name and a named parameter of the same name. For example,
// {Code, Name} becomes "insert into T (Code,Name) values (:Code,:Name)". Both lists are built in
// one pass over the map, so columns and parameters stay in the same order.
void insertRow(const QString &table, const QVariantMap &row)
{
    QStringList columns, values;
    for (auto it = row.cbegin(); it != row.cend(); ++it) {
        columns << it.key();
        values << QLatin1Char(':') + it.key();
    }
    AppDb().execute(QStringLiteral("insert into %1 (%2) values (%3)")
                        .arg(table, columns.join(QLatin1Char(',')), values.join(QLatin1Char(','))),
                    row);
}

// The record tables with their key dates.
const QList<QPair<QString, QString>> kRecordTables{
    {"H_HTGL", "QDRQ"}, {"H_PXJL", "KSRQ"}, {"H_KPJL", "KHRQ"}, {"H_JCJL", "QFRQ"},
    {"H_ZCPD", "QDRQ"}, {"H_DDJL", "DDRQ"}, {"H_TJJL", "Tjrq"}};

// Two staff members of 人事部 under 总公司, every column of theirs filled, each with a filled
// record of every kind in the record windows' range and a filled row of every sub-record kind
// the archive prints; the shipped templates in the program folder's Reports. With
// `wholeRecords`, every text of the records fills its column.
struct Fixture {
    TestDb t;
    ScriptedUi ui;

    explicit Fixture(bool wholeRecords = false)
    {
        // The schema is created without demo data, so the only rows in the tables are the ones
        // inserted below.
        CreateOptions options;
        options.demoData = false;
        CreateDatabaseContent(t.db(), options);
        t.db().close();
        AppContext::instance().setDatabase(t.openSecond());
        // Choosers and program globals are reset before the globals are set, so the test does not
        // start with cached values or state left by an earlier data row.
        InvalidateChoosers();
        ResetProgramGlobals();
        SqlServerMode = TestDb::serverRequested();
        OrgName = QStringLiteral("红星机械厂");
        OperatorId = QStringLiteral("op1");
        // "01" is the level code of 总公司, the parent of both departments that are inserted.
        OperatorDeptLvCode = QStringLiteral("01");
        ui.clock.setNow(QDateTime(kToday, QTime(10, 0)));
        // Staff and department rows that the schema creation left are cleared, so the three
        // departments and two staff members below are the only ones.
        AppDb().execute(QStringLiteral("delete from H_Staffer"));
        AppDb().execute(QStringLiteral("delete from H_Depart"));
        // The top department's PLvCode is stored as NULL, not as an empty string. Code is bound to
        // the same value as LvCode.
        for (const auto &[id, lv, parent, name] :
             {std::tuple{"d1", "01", "", "总公司"}, std::tuple{"d2", "0101", "01", "人事部"}, std::tuple{"d3", "0102", "01", "财务部"}})
            AppDb().execute(QStringLiteral("insert into H_Depart (Id, LvCode, PLvCode, Code, Name) values (:id, :lv, :p, :lv, :n)"),
                            {{"id", QString::fromLatin1(id)}, {"lv", QString::fromLatin1(lv)},
                             {"p", *parent ? QVariant(QString::fromLatin1(parent)) : QVariant(QMetaType(QMetaType::QString))},
                             {"n", QString::fromUtf8(name)}});
        // Every custom attribute in use, so that the archive prints their values.
        for (int n = 1; n <= 21; ++n)
            AppDb().execute(QStringLiteral("update H_StafferSX set Sfqy=1, Name=:name where Id=:id"),
                            {{"name", QStringLiteral("属性%1").arg(n)}, {"id", n}});
        // There are two staff members, which is why most data rows expect 2 printed records.
        for (int n = 1; n <= 2; ++n) {
            const QString staffer = QStringLiteral("s%1").arg(n);
            // The row starts fully filled; the columns that the windows filter or group by are
            // then overwritten with meaningful values. Staff are placed in 人事部 (d2, 0101) and
            // marked as in service.
            QVariantMap staff = filledRow(QStringLiteral("H_Staffer"), n);
            staff.insert(QStringLiteral("Id"), staffer);
            staff.insert(QStringLiteral("Code"), QStringLiteral("1000%1").arg(n));
            staff.insert(QStringLiteral("Name"), n == 1 ? QStringLiteral("张三") : QStringLiteral("李四"));
            staff.insert(QStringLiteral("Sex"), QStringLiteral("男"));
            staff.insert(QStringLiteral("State"), QStringLiteral("在职"));
            staff.insert(QStringLiteral("DeptId"), QStringLiteral("d2"));
            staff.insert(QStringLiteral("DeptLvCode"), QStringLiteral("0101"));
            staff.insert(QStringLiteral("RZRQ"), QDate(2000, 3, 1));
            staff.insert(QStringLiteral("GZRQ"), QDate(1995, 7, 1));
            insertRow(QStringLiteral("H_Staffer"), staff);
            for (const auto &[table, keyDate] : kRecordTables) {
                QVariantMap record = filledRow(table, n, wholeRecords);
                record.insert(QStringLiteral("StafferId"), staffer);
                // n = 1 gives 2024-02-11 and n = 2 gives 2024-02-12, both inside the windows'
                // default date range.
                record.insert(keyDate, QDate(2024, 2, 10 + n));
                // DQBM and DHBM are set to the level codes of 财务部 and 人事部, so they refer to
                // departments that exist rather than to filled text.
                if (table == QLatin1String("H_DDJL")) {
                    record.insert(QStringLiteral("DQBM"), QStringLiteral("0102"));
                    record.insert(QStringLiteral("DHBM"), QStringLiteral("0101"));
                }
                insertRow(table, record);
            }
            // The sub-record tables are always filled in short form; `wholeRecords` applies only
            // to the record tables.
            for (const char *table : {"H_SHGX", "H_JYJL", "H_GZJL"}) {
                QVariantMap record = filledRow(QString::fromLatin1(table), n);
                record.insert(QStringLiteral("StafferId"), staffer);
                insertRow(QString::fromLatin1(table), record);
            }
        }
        // The shipped templates are copied into the program folder's Reports, where the windows
        // load them.
        const QString reports = t.programDir() + QStringLiteral("/Reports/");
        QDir().mkpath(reports);
        const QDir shipped(QStringLiteral(QUENDREL_REPORTS_DIR));
        for (const QString &file : shipped.entryList(QDir::Files))
            QFile::copy(shipped.filePath(file), reports + file);
    }
    ~Fixture()
    {
        // archiveWindow replaced the shower with a lambda that captures locals by reference. It is
        // restored here so that no later code calls into a stack frame that has ended.
        ArchivePrinting::reportShower() = [](Report &r, QWidget *parent) { r.ShowReport(parent); };
        InvalidateChoosers();
        // The database is detached in the destructor body, which runs before member `t` is
        // destroyed.
        AppContext::instance().setDatabase(nullptr);
    }
};

// A window that prints one template: made, then made to print, handing the report object with
// the template loaded and the links bound to `check`.
using Printer = std::function<void(const std::function<void(Report &)> &check)>;

// The window stays alive while `check` runs, because the report it prepared lives in the
// application context and is bound to the window's datasets.
template<class W>
Printer gridWindow()
{
    return [](const std::function<void(Report &)> &check) {
        W window;
        window.PrepareGridReport(true);
        check(AppContext::instance().reports().MyRMGridReport);
    };
}

// The shower is replaced so that the archive command hands its report to `check` instead of
// showing it. `shown` must end at exactly 1. A QVERIFY failure returns only from this lambda, but
// it still marks the test as failed.
template<class W>
Printer archiveWindow(void (ArchivePrinting::*command)())
{
    return [command](const std::function<void(Report &)> &check) {
        int shown = 0;
        ArchivePrinting::reportShower() = [&](Report &r, QWidget *) {
            ++shown;
            check(r);
        };
        W window;
        QVERIFY(window.isOpened());
        (window.Printing->*command)();
        QCOMPARE(shown, 1);
    };
}

// Every "link.field" a template's text names, in brackets, in aggregates or in conditions.
QList<QPair<QString, QString>> namedFields(const QString &templateText, const QStringList &links)
{
    // With the links HT and ST, the pattern is "\b(HT|ST)\.([A-Za-z_][A-Za-z0-9_]*)", and
    // "HT.QDRQ" yields (HT, QDRQ). Duplicates are dropped and first-seen order is kept.
    const QRegularExpression ref(QStringLiteral("\\b(%1)\\.([A-Za-z_][A-Za-z0-9_]*)").arg(links.join(QLatin1Char('|'))));
    QList<QPair<QString, QString>> out;
    for (auto it = ref.globalMatch(templateText); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const QPair<QString, QString> field{m.captured(1), m.captured(2)};
        if (!out.contains(field))
            out << field;
    }
    return out;
}

QString marker(int n, bool end)
{
    // marker(3, false) is "{3}" and marker(3, true) is "{/3}"; %1 takes the slash or nothing, and
    // %2 takes the number.
    return QStringLiteral("{%1%2}").arg(end ? QStringLiteral("/") : QString()).arg(n);
}

// The text of a PDF as pdftotext reads it, without white space.
QString pdfText(const ReportDocument &document, const QString &path)
{
    QString why;
    // On failure the reason is logged and an empty string is returned, which callers test for.
    if (!document.writePdf(path, &why)) {
        qWarning() << why;
        return {};
    }
    // White space is removed so that the line breaks and spacing pdftotext inserts do not affect
    // substring checks.
    return readPdfText(path).text
        .remove(QRegularExpression(QStringLiteral("\\s")));
}

// Where the ink of a text primitive's lines lies, its frame and fill left out, in tenths of a
// millimetre; empty when nothing shows.
QRectF textInk(const ReportPrimitive &cell)
{
    // The frame and fill are cleared so that only glyphs darken pixels. The 20-unit (2 mm) border
    // around the cell lets ink that spills outside the cell be measured too.
    ReportPrimitive text = cell;
    text.frame = 0;
    text.fill = QColor();
    const QRectF around = cell.rect.adjusted(-20, -20, 20, 20);
    QImage image(qCeil(around.width()), qCeil(around.height()), QImage::Format_Grayscale8);
    // The cell rectangle is in tenths of a millimetre and 10000 dots per metre is 0.1 mm per dot,
    // so one pixel equals one unit.
    image.setDotsPerMeterX(10000);   // 254 dots per inch: one pixel per tenth of a millimetre
    image.setDotsPerMeterY(10000);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.translate(-around.topLeft());
    ReportRenderer::paintPrimitive(&painter, text);
    painter.end();
    QRect box;
    for (int y = 0; y < image.height(); ++y) {
        const uchar *line = image.constScanLine(y);
        for (int x = 0; x < image.width(); ++x) {
            // Only pixels darker than 192 of 255 count as ink, so faint antialiasing at glyph
            // edges is ignored.
            if (line[x] < 192)
                box |= QRect(x, y, 1, 1);
        }
    }
    // The pixel box is shifted back into page coordinates so callers can compare it with the
    // cell's rectangle.
    return box.isEmpty() ? QRectF() : QRectF(box).translated(around.topLeft());
}

} // namespace

// QFETCH and QTest::addColumn need Printer registered as a metatype.
Q_DECLARE_METATYPE(Printer)

class TestShippedTemplates : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { InstallSchemaTypeHints(); }
    void everyNamedFieldIsBoundAndPrinted_data();
    void everyNamedFieldIsBoundAndPrinted();
    void recordCellsKeepTheirTextOffTheLines_data();
    void recordCellsKeepTheirTextOffTheLines();
};

// Each row is one window and one template. `records` is both the minimum number of times each
// marked field must print and the factor for the expected image count. The card templates print
// one staff member, so they expect 1.
void TestShippedTemplates::everyNamedFieldIsBoundAndPrinted_data()
{
    QTest::addColumn<QString>("templateName");
    QTest::addColumn<Printer>("printer");
    QTest::addColumn<int>("records");   // rows of the master band

    // The window name is part of each row name because the same template is printed from several
    // windows.
    const auto add = [](const char *window, const char *name, const Printer &printer, int records) {
        QTest::addRow("%s %s", window, name) << QString::fromLatin1(name) << printer << records;
    };
    add("人事合同管理", "HTJL.rls", gridWindow<TRSHTGLForm>(), 2);
    add("职员培训管理", "PXJL.rls", gridWindow<TZYPXGLForm>(), 2);
    add("考核管理", "KHJL.rls", gridWindow<TZYKHGLForm>(), 2);
    add("奖惩管理", "JCJL.rls", gridWindow<TZYJCGLForm>(), 2);
    add("职称评定管理", "ZCPDJL.rls", gridWindow<TZCPDGLForm>(), 2);
    add("职员调动管理", "DDJL.rls", gridWindow<TZYDDGLForm>(), 2);
    add("职员体检管理", "TJJL.rls", gridWindow<TZYTJGLForm>(), 2);
    add("人事合同查询", "HTJL.rls", gridWindow<TRSHTCXForm>(), 2);
    add("职员培训查询", "PXJL.rls", gridWindow<TZYPXCXForm>(), 2);
    add("职员考核查询", "KHJL.rls", gridWindow<TZYKHCXForm>(), 2);
    add("奖惩查询", "JCJL.rls", gridWindow<TZYJCCXForm>(), 2);
    add("职称评定查询", "ZCPDJL.rls", gridWindow<TZCPDCXForm>(), 2);
    add("职员调动查询", "DDJL.rls", gridWindow<TZYDDCXForm>(), 2);
    add("职员体检查询", "TJJL.rls", gridWindow<TZYTJCXForm>(), 2);
    add("职员档案管理", "StafferDA.rmf", archiveWindow<TStafferEditForm>(&ArchivePrinting::PrintAllDaBtnClick), 2);
    add("职员档案管理", "hxgzz.rmf", archiveWindow<TStafferEditForm>(&ArchivePrinting::PrintCardHXBtnClick), 1);
    add("职员档案管理", "shgzz.rmf", archiveWindow<TStafferEditForm>(&ArchivePrinting::PrintCardSXBtnClick), 1);
    add("职员档案查询", "StafferDA.rmf", archiveWindow<TStafferQueryForm>(&ArchivePrinting::PrintAllDaBtnClick), 2);
    add("职员档案查询", "hxgzz.rmf", archiveWindow<TStafferQueryForm>(&ArchivePrinting::PrintCardHXBtnClick), 1);
    add("职员档案查询", "shgzz.rmf", archiveWindow<TStafferQueryForm>(&ArchivePrinting::PrintCardSXBtnClick), 1);
}

void TestShippedTemplates::everyNamedFieldIsBoundAndPrinted()
{
    QFETCH(QString, templateName);
    QFETCH(Printer, printer);
    QFETCH(int, records);
    QUENDREL_REQUIRE_DB();
    Fixture f;
    // The template text is read from the shipped folder; the fixture's copies in the program
    // folder come from the same files.
    QFile file(QStringLiteral(QUENDREL_REPORTS_DIR "/") + templateName);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString shippedText = QString::fromUtf8(file.readAll());

    // Counts calls to the check, so a window that never prints fails the final comparison.
    int checked = 0;
    printer([&](Report &report) {
        ++checked;
        QVERIFY2(report.isLoaded(), qPrintable(report.loadError()));
        QCOMPARE(QFileInfo(report.fileName()).fileName(), templateName);
        QStringList links;
        for (const ReportDataLink *link : report.links())
            links << link->name();

        // Every field named is in the dataset bound to its link.
        const auto fields = namedFields(shippedText, links);
        QVERIFY(!fields.isEmpty());
        // Field names are compared case-insensitively against the bound dataset.
        for (const auto &[linkName, field] : fields) {
            const ReportDataLink *link = report.link(linkName);
            QVERIFY2(link && link->source(), qPrintable(linkName + QStringLiteral(" is bound to nothing")));
            QVERIFY2(link->source()->fieldNames().contains(field, Qt::CaseInsensitive),
                     qPrintable(QStringLiteral("%1 has no field %2").arg(linkName, field)));
        }

        // Each field printed in a text, between markers, so that its printed value can be found.
        ReportTemplate marked = report.reportTemplate();
        // This pattern matches a whole bracketed reference such as "[HT.QDRQ]", which is how a
        // text object prints a field.
        const QRegularExpression bracketed(QStringLiteral("\\[(%1)\\.[A-Za-z_][A-Za-z0-9_]*\\]").arg(links.join(QLatin1Char('|'))));
        QStringList printedFields;   // by marker number
        int pictures = 0;
        // Each bracketed reference in a text object is wrapped in numbered markers. For example,
        // "Name: [ST.Name]" becomes "Name: {0}[ST.Name]{/0}", and printedFields[0] holds
        // "[ST.Name]". Picture objects bound to a field are only counted.
        for (ReportBand &band : marked.bands) {
            for (ReportObject &object : band.objects) {
                if (object.kind == ReportObject::Kind::Picture && object.source.contains(bracketed)) {
                    ++pictures;
                    continue;
                }
                if (object.kind != ReportObject::Kind::Text)
                    continue;
                QString text;
                qsizetype from = 0;
                for (auto it = bracketed.globalMatch(object.text); it.hasNext();) {
                    const QRegularExpressionMatch m = it.next();
                    const int n = int(printedFields.size());
                    printedFields << m.captured(0);
                    text += object.text.mid(from, m.capturedStart() - from) + marker(n, false) + m.captured(0) + marker(n, true);
                    from = m.capturedEnd();
                }
                object.text = text + object.text.mid(from);
            }
        }
        QVERIFY(!printedFields.isEmpty());

        // The marked copy is printed. The report's own template stays unchanged for the plain PDF
        // below.
        const ReportDocument doc = report.prepareReport(marked);
        QString all;
        int images = 0;
        for (const ReportPage &page : doc.pages) {
            for (const ReportPrimitive &p : page.primitives) {
                all += p.text();
                images += p.kind == ReportPrimitive::Kind::Image && !p.image.isNull();
            }
        }
        // The photograph is printed for every staff member printed.
        QCOMPARE(images, pictures * records);
        QStringList values;   // every printed value
        for (int n = 0; n < printedFields.size(); ++n) {
            // The markers are escaped because braces are regex syntax. The lazy match stops at
            // this field's end marker, and DotMatchesEverythingOption lets a wrapped value span
            // line breaks.
            const QRegularExpression cell(QRegularExpression::escape(marker(n, false)) + QStringLiteral("(.*?)")
                                          + QRegularExpression::escape(marker(n, true)),
                                          QRegularExpression::DotMatchesEverythingOption);
            int cells = 0;
            for (auto it = cell.globalMatch(all); it.hasNext();) {
                const QString value = it.next().captured(1).trimmed();
                ++cells;
                // A value is rejected if it is empty or contains ※, the mark a field that cannot
                // be printed may show.
                QVERIFY2(!value.isEmpty() && !value.contains(QStringLiteral("※")),
                         qPrintable(QStringLiteral("%1 printed as \"%2\"").arg(printedFields.at(n), value)));
                values << value;
            }
            // A field may print more often than `records`, for example when it is repeated in a
            // header, but never less often.
            QVERIFY2(cells >= records, qPrintable(QStringLiteral("%1 printed %2 times").arg(printedFields.at(n)).arg(cells)));
        }

        // The template as shipped, written to a PDF, reads back with the values.
        const ReportDocument plain = report.prepareReport();
        const QString pdf = pdfText(plain, f.t.programDir() + QStringLiteral("/printed.pdf"));
        QVERIFY(!pdf.isEmpty());
        QVERIFY(!pdf.contains(QStringLiteral("※")));
        for (const QString &value : std::as_const(values)) {
            // Each value is compacted the same way pdfText compacts the PDF, so a value whose
            // spaces or line breaks differ still matches.
            const QString compact = QString(value).remove(QRegularExpression(QStringLiteral("\\s")));
            QVERIFY2(pdf.contains(compact), qPrintable(value + QStringLiteral(" is not in the PDF")));
        }
    });
    QCOMPARE(checked, 1);
    QVERIFY(f.ui.errors().isEmpty());
}

// Only the record grid windows are listed here; the archive templates are not checked for cell
// margins.
void TestShippedTemplates::recordCellsKeepTheirTextOffTheLines_data()
{
    QTest::addColumn<QString>("templateName");
    QTest::addColumn<Printer>("printer");
    const auto add = [](const char *window, const char *name, const Printer &printer) {
        QTest::addRow("%s %s", window, name) << QString::fromLatin1(name) << printer;
    };
    add("人事合同管理", "HTJL.rls", gridWindow<TRSHTGLForm>());
    add("职员培训管理", "PXJL.rls", gridWindow<TZYPXGLForm>());
    add("考核管理", "KHJL.rls", gridWindow<TZYKHGLForm>());
    add("奖惩管理", "JCJL.rls", gridWindow<TZYJCGLForm>());
    add("职称评定管理", "ZCPDJL.rls", gridWindow<TZCPDGLForm>());
    add("职员调动管理", "DDJL.rls", gridWindow<TZYDDGLForm>());
    add("职员体检管理", "TJJL.rls", gridWindow<TZYTJGLForm>());
    add("人事合同查询", "HTJL.rls", gridWindow<TRSHTCXForm>());
    add("职员培训查询", "PXJL.rls", gridWindow<TZYPXCXForm>());
    add("职员考核查询", "KHJL.rls", gridWindow<TZYKHCXForm>());
    add("奖惩查询", "JCJL.rls", gridWindow<TZYJCCXForm>());
    add("职称评定查询", "ZCPDJL.rls", gridWindow<TZCPDCXForm>());
    add("职员调动查询", "DDJL.rls", gridWindow<TZYDDCXForm>());
    add("职员体检查询", "TJJL.rls", gridWindow<TZYTJCXForm>());
}

// In a record print every framed cell keeps its text off its lines, also when a long text wraps
// and its row grows; and the whole text is printed.
void TestShippedTemplates::recordCellsKeepTheirTextOffTheLines()
{
    QFETCH(QString, templateName);
    QFETCH(Printer, printer);
    QUENDREL_REQUIRE_DB();
    // With whole-length texts, long record texts must wrap, so the test exercises rows that grow.
    Fixture f(true);
    // 7 tenths of a millimetre, which is 0.7 mm.
    const double margin = 7;   // tenths of a millimetre between a frame line and the ink
    int checked = 0;
    printer([&](Report &report) {
        QVERIFY2(report.isLoaded(), qPrintable(report.loadError()));
        QCOMPARE(QFileInfo(report.fileName()).fileName(), templateName);
        const ReportDocument doc = report.prepareReport();
        int cells = 0, wrapped = 0;
        QStringList texts;
        for (const ReportPage &page : doc.pages) {
            for (const ReportPrimitive &p : page.primitives) {
                // Only framed text cells with visible text are measured; unframed text has no
                // lines to keep clear of.
                if (p.kind != ReportPrimitive::Kind::Text || p.frame == 0 || p.text().trimmed().isEmpty())
                    continue;
                ++cells;
                wrapped += p.lines.size() > 1;
                texts << p.text();
                const QRectF ink = textInk(p);
                QVERIFY(!ink.isEmpty());
                // The allowed area shrinks only on the framed sides. A cell from 0 to 300 framed
                // left and right allows ink only between 7 and 293.
                const QRectF room = p.rect.adjusted((p.frame & ReportObject::FrameLeft) ? margin : 0,
                                                    (p.frame & ReportObject::FrameTop) ? margin : 0,
                                                    (p.frame & ReportObject::FrameRight) ? -margin : 0,
                                                    (p.frame & ReportObject::FrameBottom) ? -margin : 0);
                QVERIFY2(room.contains(ink),
                         qPrintable(QStringLiteral("\"%1\": ink %2,%3 to %4,%5 in the cell %6,%7 to %8,%9")
                                        .arg(p.text()).arg(ink.left()).arg(ink.top()).arg(ink.right()).arg(ink.bottom())
                                        .arg(p.rect.left()).arg(p.rect.top()).arg(p.rect.right()).arg(p.rect.bottom())));
            }
        }
        QVERIFY(cells > 0);
        QVERIFY(wrapped > 0);   // the long texts did wrap

        // Read back from the PDF, every cell's whole text.
        const QString path = f.t.programDir() + QStringLiteral("/cells.pdf");
        QString why;
        QVERIFY2(doc.writePdf(path, &why), qPrintable(why));
        const QRegularExpression blanks(QStringLiteral("\\s"));
        // The "-raw" option makes pdftotext keep content-stream order, so the lines of a wrapped
        // cell come out in sequence and the whole text can be found.
        const QString pdf = readPdfText(path, {QStringLiteral("-raw")}).text.remove(blanks);
        for (const QString &text : std::as_const(texts))
            QVERIFY2(pdf.contains(QString(text).remove(blanks)), qPrintable(text + QStringLiteral(" is not in the PDF")));
        // This is reached only when every check above passed, because a failed QVERIFY returns
        // from the lambda first.
        ++checked;
    });
    QCOMPARE(checked, 1);
    QVERIFY(f.ui.errors().isEmpty());
}

QTEST_MAIN(TestShippedTemplates)
#include "tst_shipped_templates.moc"
