/*
 * Drives the list dialogs (field lookup, batch modification and column settings) against a
 * five-row in-memory staff DataSet and checks rows, grid columns and the exact prompts told. Some
 * tests call a dialog's handler directly (LoadFields, then LookupBtnClick or OkBtnClick) without
 * showing it. Others go through the Show* entry points, which run the dialog modally. For those,
 * whenShown arms a polling timer before the call and acts on the dialog once it is visible.
 * ScriptedUi collects every prompt, so a test can compare the full list of texts told, or find it
 * empty.
 */
#include "batch_modif_form.h"
#include "data_grid.h"
#include "data_set.h"
#include "grid_title_sort.h"
#include "list_dialogs.h"
#include "listshowsz_form.h"
#include "lookup_form.h"
#include "scripted_ui.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <functional>

namespace {

// A small staff list: name, pinyin initials, age, pay; Id has no Chinese caption, 序号 is
// calculated, so neither is offered by the dialogs.
struct Staff {
    // The one list every dialog works on. Tests set its filter, sort and current row, then read it
    // back through column() or value().
    DataSet set;

    Staff()
    {
        // Fields are added in the order of the values in the row literals below, because the loop
        // writes each value by field index.
        set.addField(QStringLiteral("Id"), QMetaType::QString, 20);
        set.addField(QStringLiteral("Name"), QMetaType::QString, 20).setLabel(QStringLiteral("姓名"));
        set.addField(QStringLiteral("PyJm"), QMetaType::QString, 20).setLabel(QStringLiteral("拼音简码"));
        set.addField(QStringLiteral("Age"), QMetaType::Int).setLabel(QStringLiteral("年龄"));
        set.addField(QStringLiteral("Pay"), QMetaType::Double).setLabel(QStringLiteral("工资"));
        // xh returns the row's record number, so it renumbers with every sort or filter. The rows
        // below carry five values, so nothing ever writes it.
        set.addCalculatedField(QStringLiteral("xh"), QMetaType::Int, [](const DataRow &r) { return r.recNo(); })
            .setLabel(QStringLiteral("序号"));
        // The set is opened only after every field, the calculated one included, has been
        // declared.
        set.openInMemory();
        // The rows cover the search edges. 张小明 is the second 张 match, 王鞍、 covers character-wise
        // comparison, A张三 is the last row and has initials with a leading letter, and pay 1.0
        // makes 1 + 0.1 the exact 1.1 case.
        const QList<QVariantList> rows = {{"1", "张三", "zs", 30, 1.0},
                                          {"2", "李四", "ls", 45, 2000.0},
                                          {"3", "张小明", "zxm", 28, 3000.5},
                                          {"4", "王鞍、", "wa", 52, 4000.0},
                                          {"5", "A张三", "azs", 33, 5000.0}};
        for (const QVariantList &r : rows) {
            set.append();
            for (int i = 0; i < r.size(); ++i)
                set.setValue(i, r.at(i));
            // Each row is posted before the next append, so all five are stored rows in browse
            // state when a test starts.
            set.post();
        }
        // Makes 张三 current, view row 0, which is where most find cases and the preset find start.
        set.first();
    }

    // Reads by view index with valueAt, so the current row does not move. The result follows
    // whatever filter and sort are active, which is why tests clear both before comparing against
    // the literal order.
    QVariantList column(const QString &field)
    {
        QVariantList values;
        const int f = set.fieldIndex(field);
        for (int i = 0; i < set.count(); ++i)
            values << set.valueAt(i, f);
        return values;
    }
};

// Acts on the next dialog of the class once it is shown modally (the caller then runs the code
// that shows it). A dialog that never shows leaves `seen` false.
template<class Dialog>
void whenShown(std::function<void(Dialog &)> act, bool *seen = nullptr)
{
    // The timer has no parent and fires every 5 ms. Polling works because a modal exec runs an
    // event loop in which the timer keeps firing. The timer stops and deletes itself only when it
    // finds a visible dialog of the class.
    auto *timer = new QTimer;
    timer->setInterval(5);
    // act and seen are captured by value, so the caller's function object may go out of scope
    // before the dialog appears. The bool that seen points to must outlive the poll.
    QObject::connect(timer, &QTimer::timeout, [timer, act, seen] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            auto *dialog = qobject_cast<Dialog *>(w);
            if (dialog && dialog->isVisible()) {
                // The timer stops before acting because act may click or trigger buttons that spin
                // nested event loops. A running timer would then find the same dialog again and
                // act twice.
                timer->stop();
                timer->deleteLater();
                if (seen)
                    *seen = true;
                act(*dialog);
                return;
            }
        }
    });
    timer->start();
}

} // namespace

class TestListDialogs : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void dialogsOfferDataFieldsWithChineseCaptions();
    void columnSettingsRoundTrip_data();
    void columnSettingsRoundTrip();
    void findMovesToTheNextMatch_data();
    void findMovesToTheNextMatch();
    void stafferFindIsPreset();
    void batchModification_data();
    void batchModification();
    void batchVisitsEachShownRowOnce();
    void batchModificationThroughItsInterface();
};

void TestListDialogs::dialogsOfferDataFieldsWithChineseCaptions()
{
    Staff s;
    const QStringList offered{"姓名", "拼音简码", "年龄", "工资"};
    // Both dialogs are loaded from the same set. The loop expects each combo to list the four
    // captions in field order, with none preselected.
    TLookupForm find;
    find.LoadFields(s.set);
    TBatchModifForm batch;
    batch.LoadFields(s.set);
    for (QComboBox *box : {find.xmComboBox, batch.xmComboBox}) {
        QStringList items;
        for (int i = 0; i < box->count(); ++i)
            items << box->itemText(i);
        QCOMPARE(items, offered);
        QCOMPARE(box->currentText(), QString());   // the operator chooses
    }
    // Loading the find dialog also binds it to the set it will search, while the batch dialog
    // stays unbound after LoadFields.
    QCOMPARE(find.TargetDataSet.data(), &s.set);
    QVERIFY(!batch.TargetDataSet);   // the caller sets it
}

void TestListDialogs::columnSettingsRoundTrip_data()
{
    // The three ways of ending the column dialog. Only 确认 reports true and applies the edits; 放弃
    // and the close box leave the grid as it was.
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("applied");
    QTest::newRow("确认") << "ok" << true;
    QTest::newRow("放弃") << "cancel" << false;
    QTest::newRow("close box") << "close" << false;
}

void TestListDialogs::columnSettingsRoundTrip()
{
    QFETCH(QString, how);
    QFETCH(bool, applied);
    Staff s;
    DataGrid grid;
    grid.setDataSet(&s.set);
    // Clearing the default columns fixes the indexes: 0 Name, 1 Id, 2 Age and 3 Pay, with Pay
    // hidden by the next call.
    grid.clearColumns();
    grid.addColumn(QStringLiteral("Name"));
    grid.addColumn(QStringLiteral("Id"));   // an ASCII caption: not listed
    grid.addColumn(QStringLiteral("Age"));
    grid.addColumn(QStringLiteral("Pay"));
    grid.setColumnVisible(3, false);
    // Marks column 2 as the sort column, so its on-screen caption gains a marker that the dialog's
    // list must not show.
    GridTitleSort(&grid, &grid.column(2));   // 年龄△ on screen, 年龄 in the dialog

    QStringList listed;
    // Each listed row is formatted as grid column index, field name, caption and visibility (1
    // shown). Id, at index 1, is skipped, so the indexes read 0, 2, 3.
    whenShown<TLISTShowSZForm>([&](TLISTShowSZForm &form) {
        DataSet &list = *form.ListADOQuery;
        for (list.first(); !list.eof(); list.next())
            listed << QStringLiteral("%1 %2 %3 %4")
                          .arg(list.value("id").toInt())
                          .arg(list.value("Code").toString(), list.value("Name").toString())
                          .arg(list.value("State").toInt());
        QVERIFY(!form.xsCheckBox->isChecked());
        // Hide 姓名, show 工资 again, switch the filter row on.
        list.first();
        // The first row (Name) is set to hidden and the last row (Pay) to shown. This checks that
        // a column's visibility is taken from the list row by its id, not by position.
        list.edit();
        list.setValue("State", 0);
        list.last();
        list.edit();
        list.setValue("State", 1);   // left in edit: 确认 still takes it
        form.xsCheckBox->setChecked(true);
        // The three branches map the data rows: OKBtn for 确认, CloseBtn for 放弃, and close() for the
        // window's close box.
        if (how == "ok")
            form.OKBtn->trigger();
        else if (how == "cancel")
            form.CloseBtn->trigger();
        else
            form.close();
    });
    // ShowColumnSettings runs the dialog modally; the whenShown callback above ends it from inside
    // that loop.
    QCOMPARE(ShowColumnSettings(grid), applied);
    // The listing reflects the grid before the dialog, whichever way it was closed.
    QCOMPARE(listed, QStringList({"0 Name 姓名 1", "2 Age 年龄 1", "3 Pay 工资 0"}));
    // Applied, Name is hidden and Pay is shown again. Otherwise both keep their state, and Id and
    // Age are untouched in every case.
    QCOMPARE(grid.column(0).isVisible(), !applied);
    QVERIFY(grid.column(1).isVisible());
    QVERIFY(grid.column(2).isVisible());
    QCOMPARE(grid.column(3).isVisible(), applied);
    QCOMPARE(grid.isFilterRowVisible(), applied);
}

void TestListDialogs::findMovesToTheNextMatch_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("mode");        // 0 pinyin, 1 contains
    QTest::addColumn<int>("direction");   // 0 down, 1 up
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("from");        // view row
    QTest::addColumn<int>("found");       // view row current afterwards
    QTest::addColumn<QString>("message");
    const QString end = QStringLiteral("已经到达末尾纪录！");
    const QString start = QStringLiteral("已经到达首纪录！");
    // From 张三 (row 0) the search begins at row 1: 李四 fails and 张小明 at row 2 is found. Searching up
    // from A张三 (row 4), row 3 fails and row 2 is found.
    QTest::newRow("contains skips the current row") << "姓名" << 1 << 0 << "张" << 0 << 2 << "";
    QTest::newRow("contains up") << "姓名" << 1 << 1 << "张" << 4 << 2 << "";
    // Nothing below 李四 contains 李. A failed search leaves the last row in its direction current
    // and tells the end message.
    QTest::newRow("contains to the end") << "姓名" << 1 << 0 << "李" << 1 << 4 << end;
    // In GBK 鞍、 is B0B0 A1A2, and 啊 is B0A1: a search over bytes would stop on 王鞍、.
    QTest::newRow("contains compares characters") << "姓名" << 1 << 0 << "啊" << 0 << 4 << end;
    QTest::newRow("contains is case-sensitive") << "拼音简码" << 1 << 0 << "ZS" << 0 << 4 << end;
    // Pinyin matching compares initials from the start of the value: zx and ZXM both reach 张小明
    // (zxm), so case does not matter. A ? stands for any one initial, so ?zs reaches A张三, whose
    // first position is the letter A.
    QTest::newRow("pinyin initials") << "姓名" << 0 << 0 << "zx" << 0 << 2 << "";
    QTest::newRow("pinyin upper case") << "姓名" << 0 << 0 << "ZXM" << 0 << 2 << "";
    QTest::newRow("pinyin free position") << "姓名" << 0 << 0 << "z?" << 0 << 2 << "";
    QTest::newRow("pinyin leading letter") << "姓名" << 0 << 0 << "?zs" << 0 << 4 << "";
    // One position per character: the letter A shifts no pair of bytes.
    QTest::newRow("pinyin longer than the value") << "姓名" << 0 << 0 << "zsx" << 0 << 4 << end;
    // Searching up from 王鞍、 (row 3), 张小明 fails and 李四 at row 1 matches ls.
    QTest::newRow("pinyin up") << "姓名" << 0 << 1 << "ls" << 3 << 1 << "";
    // An empty search text never matches, so a down search runs to the last row and tells the end
    // message.
    QTest::newRow("empty text finds nothing") << "姓名" << 1 << 0 << "" << 0 << 4 << end;
    // The edge rows: a down search from the last row stays there, and an up search from the first
    // row stays there, each telling the matching message.
    QTest::newRow("down on the last row") << "姓名" << 1 << 0 << "张" << 4 << 4 << end;
    QTest::newRow("up on the first row") << "姓名" << 1 << 1 << "张" << 0 << 0 << start;
    // With no field, findText returns -1 and setCurrentIndex(-1) leaves the combo empty. The test
    // expects the search then neither to move nor to tell anything.
    QTest::newRow("no field chosen") << "" << 1 << 0 << "张" << 0 << 0 << "";
}

void TestListDialogs::findMovesToTheNextMatch()
{
    QFETCH(QString, field);
    QFETCH(int, mode);
    QFETCH(int, direction);
    QFETCH(QString, text);
    QFETCH(int, from);
    QFETCH(int, found);
    QFETCH(QString, message);
    ScriptedUi ui;
    Staff s;
    // recNo is 1-based while the data rows give 0-based view rows, hence the +1 here and in the
    // check below.
    s.set.setRecNo(from + 1);
    TLookupForm form;
    form.LoadFields(s.set);
    form.xmComboBox->setCurrentIndex(form.xmComboBox->findText(field));
    form.NRTextEdit->setText(text);
    form.MSComboBox->setCurrentIndex(mode);
    form.FXComboBox->setCurrentIndex(direction);
    // Counts afterScroll signals during one search. A search that stepped the current row through
    // each candidate would emit several.
    QSignalSpy scrolls(&s.set, &DataSet::afterScroll);
    form.LookupBtnClick();
    QCOMPARE(s.set.recNo(), found + 1);
    QCOMPARE(ui.prompter.texts(), message.isEmpty() ? QStringList() : QStringList{message});
    QVERIFY(scrolls.size() <= 1);   // straight to the row found
    // Every case expects Confirmed to be 1 after one search, whether or not a row was found.
    QCOMPARE(form.Confirmed, 1);
}

void TestListDialogs::stafferFindIsPreset()
{
    ScriptedUi ui;
    Staff s;
    QString fieldShown;
    int modeShown = -1;
    // The callback records the preset field and mode before typing, so it sees what
    // ShowStafferFind set up rather than defaults.
    whenShown<TLookupForm>([&](TLookupForm &form) {
        fieldShown = form.xmComboBox->currentText();
        modeShown = form.MSComboBox->currentIndex();
        form.NRTextEdit->setText(QStringLiteral("zs"));
        form.LookupBtn->click();   // from 张三 on: A张三 (azs)
        form.LookupBtn->click();   // nothing after it
        form.CloseBtn->click();
    });
    // Runs the find dialog modally from 张三. The two clicks and the close inside the callback all
    // happen within this call.
    ShowStafferFind(s.set);
    QCOMPARE(fieldShown, QStringLiteral("拼音简码"));
    // Mode index 1 is 包含 (contains), per the data rows' column note. In contains mode zs also
    // matches inside azs, which is why A张三 is reached.
    QCOMPARE(modeShown, 1);
    QCOMPARE(s.set.value(QStringLiteral("Name")).toString(), QStringLiteral("A张三"));
    // Only the second click tells anything. The first click finds A张三, so it is silent.
    QCOMPARE(ui.prompter.texts(), QStringList{QStringLiteral("已经到达末尾纪录！")});

    // An empty list shows no dialog.
    s.set.setFilter(QStringLiteral("Age > 100"));
    bool seen = false;
    whenShown<TLookupForm>([](TLookupForm &form) { form.reject(); }, &seen);
    ShowFindDialog(s.set);
    // 30 ms gives the 5 ms timer several polls, so a dialog that had shown would have set seen.
    QTest::qWait(30);
    QVERIFY(!seen);
}

void TestListDialogs::batchModification_data()
{
    // Modes used below: 0 replace, 1 add, 2 subtract, 3 multiply, 4 divide. Values are compared in
    // the set's original row order after the filter is cleared.
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("operand");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QVariantList>("values");
    QTest::addColumn<QString>("failure");   // what follows "修改失败！" on its own line; empty: none
    QTest::newRow("add") << "年龄" << 1 << "10" << "Age" << QVariantList{40, 55, 38, 62, 43} << QString();
    QTest::newRow("add a tenth") << "工资" << 1 << "0.1" << "Pay" << QVariantList{1.1, 2000.1, 3000.6, 4000.1, 5000.1}
                                 << QString();
    QTest::newRow("subtract") << "工资" << 2 << "0.5" << "Pay" << QVariantList{0.5, 1999.5, 3000.0, 3999.5, 4999.5}
                              << QString();
    QTest::newRow("multiply") << "年龄" << 3 << "2" << "Age" << QVariantList{60, 90, 56, 104, 66} << QString();
    QTest::newRow("divide") << "工资" << 4 << "4" << "Pay" << QVariantList{0.25, 500.0, 750.125, 1000.0, 1250.0}
                            << QString();
    // A whole number field refuses a fraction: nothing changes, the first such row is named.
    QTest::newRow("divide into fractions") << "年龄" << 4 << "4" << "Age" << QVariantList{30, 45, 28, 52, 33}
                                           << "姓名“张三”：字段“年龄”的值“7.5”类型不符";
    // A zero divisor is refused with its own message before any row is touched.
    QTest::newRow("divide by zero") << "工资" << 4 << "0" << "Pay" << QVariantList{1.0, 2000.0, 3000.5, 4000.0, 5000.0}
                                    << "除数不能为零";
    QTest::newRow("operand no number") << "年龄" << 1 << "x" << "Age" << QVariantList{30, 45, 28, 52, 33}
                                       << "修改内容“x”不是数值";
    // The second row overflows after the first changed: the first gets its value back.
    QTest::newRow("fails half-way") << "工资" << 3 << "1e305" << "Pay" << QVariantList{1.0, 2000.0, 3000.5, 4000.0, 5000.0}
                                    << "姓名“李四”：字段“工资”的值“2000”数值溢出";
    // Replace writes the operand verbatim, leading space included, into every row.
    QTest::newRow("replace text") << "拼音简码" << 0 << " ab" << "PyJm"
                                  << QVariantList{" ab", " ab", " ab", " ab", " ab"} << QString();
    QTest::newRow("replace with nothing") << "拼音简码" << 0 << "" << "PyJm" << QVariantList{"", "", "", "", ""}
                                          << QString();
    // An empty operand replacing a number writes null, not 0, into every row.
    QTest::newRow("replace a number with nothing")
        << "年龄" << 0 << "" << "Age" << QVariantList{QVariant(), QVariant(), QVariant(), QVariant(), QVariant()}
        << QString();
    // Text that does not convert to the field's type is refused on the first row, named by 姓名
    // through RowNameFields.
    QTest::newRow("replace a number by a text") << "年龄" << 0 << "abc" << "Age" << QVariantList{30, 45, 28, 52, 33}
                                                << "姓名“张三”：字段“年龄”的值“abc”类型不符";
    // Arithmetic needs a numeric field value, so the first row's zs is reported as not a number.
    QTest::newRow("arithmetic on text") << "拼音简码" << 1 << "1" << "PyJm" << QVariantList{"zs", "ls", "zxm", "wa", "azs"}
                                        << "姓名“张三”：字段“拼音简码”的值“zs”不是数值";
}

void TestListDialogs::batchModification()
{
    QFETCH(QString, field);
    QFETCH(int, mode);
    QFETCH(QString, operand);
    QFETCH(QString, column);
    QFETCH(QVariantList, values);
    QFETCH(QString, failure);
    ScriptedUi ui;
    Staff s;
    // The filter keeps all five rows visible while the set is filtered. This makes the batch, and
    // the restoring of values on failure, run through a filtered view.
    s.set.setFilter(QStringLiteral("Age > 0"));   // undoing goes through the filter too
    TBatchModifForm form;
    form.LoadFields(s.set);
    // The batch dialog is not bound by LoadFields, so the target is set by hand. RowNameFields
    // makes failure messages name a row by its 姓名.
    form.TargetDataSet = &s.set;
    form.RowNameFields = {QStringLiteral("Name")};
    form.xmComboBox->setCurrentIndex(form.xmComboBox->findText(field));
    form.NRTextEdit->setText(operand);
    form.MSComboBox->setCurrentIndex(mode);
    // Runs the whole batch synchronously; every prompt is told before this returns.
    form.OkBtnClick();
    s.set.clearFilter();
    // Guards column() against an empty set, so a lost row shows up as a size mismatch rather than
    // an index error.
    const QVariantList got = s.set.isEmpty() ? QVariantList() : s.column(column);
    QCOMPARE(got.size(), values.size());
    for (int i = 0; i < got.size(); ++i) {
        if (values.at(i).typeId() == QMetaType::Double)
            QCOMPARE(got.at(i).toDouble(), values.at(i).toDouble());   // exactly: 1 + 0.1 is 1.1
        else
            QCOMPARE(got.at(i).toString(), values.at(i).toString());
    }
    // A failure message is the fixed heading, the row and field detail on its own line, then a
    // closing line saying no record was changed.
    QCOMPARE(ui.prompter.texts(), failure.isEmpty() ? QStringList()
                                                    : QStringList{QStringLiteral("修改失败！\n") + failure
                                                                  + QStringLiteral("。\n所有记录均未修改。")});
    // Success and failure alike must leave the set in browse state with its controls enabled
    // again.
    QCOMPARE(s.set.state(), DataSet::State::Browse);
    QVERIFY(!s.set.controlsDisabled());
}

void TestListDialogs::batchVisitsEachShownRowOnce()
{
    ScriptedUi ui;
    Staff s;
    // Adding 20 moves rows out of the filter and changes their order in the sort.
    s.set.setFilter(QStringLiteral("Age < 40"));
    s.set.setSort(QStringLiteral("Age"));
    TBatchModifForm form;
    form.LoadFields(s.set);
    form.TargetDataSet = &s.set;
    // The combo is set by text. This dialog was loaded without RowNameFields, so a failure names a
    // row by its place in the list.
    form.xmComboBox->setCurrentText(QStringLiteral("年龄"));
    form.NRTextEdit->setText(QStringLiteral("20"));
    form.MSComboBox->setCurrentIndex(1);
    form.OkBtnClick();
    s.set.clearFilter();
    s.set.setSort(QString());
    QCOMPARE(s.column(QStringLiteral("Age")), QVariantList({50, 45, 48, 52, 53}));

    // An empty value stays empty: it is no 0 to add to. The other rows change.
    s.set.setFilter(QStringLiteral("Age < 50"));
    // Age < 50 now shows only 李四 45 and 张小明 48. The descending sort puts 张小明 first, so first() and
    // the edit below reach him.
    s.set.setSort(QStringLiteral("Age DESC"));   // 48 (张小明), 45 (李四)
    s.set.first();
    s.set.edit();
    s.set.setValue(QStringLiteral("Age"), QVariant());   // 张小明
    s.set.post();
    // Re-sorting by name gives a different row order for the next batch, which reuses the dialog's
    // 年龄, add and 20. 李四 becomes 65, and 张小明's null stays null.
    s.set.setSort(QStringLiteral("Name"));   // 李四 before 张小明
    form.OkBtnClick();
    s.set.clearFilter();
    s.set.setSort(QString());
    QCOMPARE(s.column(QStringLiteral("Age")), QVariantList({50, 65, QVariant(), 52, 53}));

    // A row refused after another changed and left the filter: every row keeps its value, the
    // filter and sort stay, and the refused row is current, named by its place in the list.
    s.set.setFilter(QStringLiteral("Pay < 4500"));
    s.set.setSort(QStringLiteral("Pay"));   // 1 (张三), 2000 (李四), 3000.5, 4000
    const int pending = s.set.pendingCount();
    form.xmComboBox->setCurrentText(QStringLiteral("工资"));
    form.MSComboBox->setCurrentIndex(3);
    form.NRTextEdit->setText(QStringLiteral("1e305"));   // 1e305 leaves the filter, 2e308 overflows
    ui.prompter.clear();
    form.OkBtnClick();
    QCOMPARE(ui.prompter.texts(),
             QStringList{QStringLiteral("修改失败！\n第2行：字段“工资”的值“2000”数值溢出。\n所有记录均未修改。")});
    // The restored first row is back inside the filter, so all four rows are listed again.
    QCOMPARE(s.set.count(), 4);
    QCOMPARE(s.set.value(QStringLiteral("Name")).toString(), QStringLiteral("李四"));
    // The failed batch leaves no extra pending changes in the cache.
    QCOMPARE(s.set.pendingCount(), pending);
    s.set.clearFilter();
    s.set.setSort(QString());
    QCOMPARE(s.column(QStringLiteral("Pay")), QVariantList({1.0, 2000.0, 3000.5, 4000.0, 5000.0}));
}

void TestListDialogs::batchModificationThroughItsInterface()
{
    ScriptedUi ui;
    Staff s;
    whenShown<TBatchModifForm>([](TBatchModifForm &form) {
        // The dialog opens with 替换 (replace) as its mode.
        QCOMPARE(form.MSComboBox->currentText(), QStringLiteral("替换"));
        form.xmComboBox->setCurrentText(QStringLiteral("工资"));
        form.MSComboBox->setCurrentIndex(3);
        form.NRTextEdit->setText(QStringLiteral("2"));
        form.OkBtn->click();
        form.CloseBtn->click();
    });
    ShowBatchModification(s.set);
    // Each pay is doubled, for example 3000.5 × 2 = 6001; OkBtn applies the change and CloseBtn
    // then ends the modal dialog.
    QCOMPARE(s.column(QStringLiteral("Pay")), QVariantList({2.0, 4000.0, 6001.0, 8000.0, 10000.0}));
    QVERIFY(s.set.hasPendingUpdates());   // in the cache only, for the caller's save
}

QTEST_MAIN(TestListDialogs)
#include "tst_list_dialogs.moc"
