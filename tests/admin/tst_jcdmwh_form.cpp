/*
 * Tests the form that maintains coded values by category. A category grid drives a filtered value
 * grid whose edits are kept as pending changes until SaveBtnClick writes them. The Window helper
 * wraps the form, locates categories, reads the shown cells and types through the grid model, so
 * edits take the same route as an operator's. addCategories adds three fixed categories with known
 * values, and stored reads a category back from the database so each slot can compare what the
 * form shows with what was saved.
 */
#include "app_fixture.h"
#include "data_grid.h"
#include "data_set.h"
#include "dataset_helpers.h"
#include "jcdmwh_form.h"

#include <QAction>
#include <QHeaderView>
#include <QLineEdit>
#include <QSignalSpy>
#include <QToolBar>

namespace {

const QString kSaveQuestion = QStringLiteral("数据已经修改，需要保存吗？");
const QString kSaveFailed = QStringLiteral("保存失败！");

// Categories of the test: 80 with no value, 81 with 01 to 03, 82 not maintained (Xtbs 0).
void addCategories(Database &db)
{
    // Fixed Ids let slots choose categories by number; Xtbs 0 keeps 82 out of the form, so
    // locating it fails.
    db.execute(QStringLiteral("insert into S_DMMC (Id, Name, Xtbs) values (80, '空分类', 1), (81, '三项', 1), (82, '隐藏', 0)"));
    db.execute(QStringLiteral("insert into S_DMDZB (DMFL, CODE, Name) values (81, '01', '甲'), (81, '02', '乙'), "
                              "(81, '03', '丙'), (82, '01', '藏')"));
}

// Values of a category in the database, in code order: "CODE Name".
QStringList stored(Database &db, int category)
{
    // Ordering by Id after CODE keeps repeated codes in a stable order.
    QSqlQuery q = db.exec(QStringLiteral("select CODE, Name from S_DMDZB where DMFL = :c order by CODE, Id"),
                          QVariantMap{{QStringLiteral("c"), category}});
    QStringList out;
    while (q.next())
        out << q.value(0).toString() + QLatin1Char(' ') + q.value(1).toString();
    return out;
}

// Refuses the value name 'bad' on both engines, as a constraint of the organisation would.
void refuseBadNames(Database &db)
{
    // The server gets a check constraint; the embedded database cannot add one to an existing
    // table, so triggers do the same job.
    if (db.isServer()) {
        db.execute(QStringLiteral("alter table S_DMDZB add constraint no_bad check (Name <> 'bad')"));
        return;
    }
    // One trigger per event, named no_bad_insert and no_bad_update.
    for (const char *event : {"insert", "update"})
        db.execute(QStringLiteral("create trigger no_bad_%1 before %1 on S_DMDZB when new.Name = 'bad' "
                                  "begin select raise(abort, 'refused'); end")
                       .arg(QLatin1String(event)));
}

struct Window {
    TJCDMWHForm form;
    DataSet &values() { return *form.DMDZBADOQuery; }
    // Returns false when no listed category has that Id, e.g. the hidden 82.
    bool chooseCategory(int id) { return form.DMMCADOQuery->locate(QStringLiteral("Id"), id); }
    QStringList shown()
    {
        QStringList out;
        // Column 0 is the code and column 1 the name, joined as in stored so the two lists compare
        // directly.
        for (int row = 0; row < form.dmdzbDBGridEh->model()->rowCount(); ++row)
            out << form.dmdzbDBGridEh->cellText(row, 0) + QLatin1Char(' ') + form.dmdzbDBGridEh->cellText(row, 1);
        return out;
    }
    // The name typed into the current value.
    void typeName(const QString &name)
    {
        QAbstractItemModel *model = form.dmdzbDBGridEh->model();
        // recNo is 1-based while model rows start at 0, hence the minus one.
        QVERIFY(model->setData(model->index(values().recNo() - 1, values().fieldIndex(QStringLiteral("Name"))), name));
    }
    // 增加 and the name typed.
    void add(const QString &name)
    {
        form.AppendBtn->trigger();
        typeName(name);
    }
};

} // namespace

class TestJCDMWHForm : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() { QUENDREL_REQUIRE_DB(); }

    // Another operator renamed a value meanwhile, on a connection of his own: the message names
    // it by its category, code and name; taking its stored version keeps the new value.
    void conflictIsNamedAndItsStoredVersionTaken()
    {
        AppFixture f(AppFixture::withDemoData(false));
        addCategories(f.db());
        Window w;
        std::unique_ptr<Database> theirs = f.t.openSecond();
        // The window already loaded its rows, so its copy of 02 is now out of date.
        theirs->execute(QStringLiteral("update S_DMDZB set Name = '别人的' where DMFL = 81 and CODE = '02'"));
        QVERIFY(w.chooseCategory(81));
        QVERIFY(w.values().locate(QStringLiteral("CODE"), QStringLiteral("02")));
        w.typeName(QStringLiteral("我的"));
        w.add(QStringLiteral("丁"));
        // Yes answers the second question: take the stored version of the conflicting row.
        f.ui.prompter.answer(Prompter::Answer::Yes);
        QVERIFY(!w.form.SaveBtnClick());
        QCOMPARE(f.ui.prompter.texts(),
                 (QStringList{QStringLiteral("保存失败！\n下列记录已被其他操作员修改或删除：\n三项 02 我的"),
                              QStringLiteral("放弃对这些记录的修改，改用数据库中现在的内容吗？\n其余的修改仍然保留，可以再次保存。")}));
        // The conflicting row now shows the other operator's name, while the new 04 stays pending.
        QCOMPARE(w.shown(), (QStringList{"01 甲", "02 别人的", "03 丙", "04 丁"}));
        // The second save writes only what is still pending, i.e. the new value.
        QVERIFY(w.form.SaveBtnClick());
        QCOMPARE(stored(f.db(), 81), (QStringList{"01 甲", "02 别人的", "03 丙", "04 丁"}));
        QVERIFY(f.ui.errors().isEmpty());
    }

    void opensOnTheFirstCategory()
    {
        AppFixture f(AppFixture::withDemoData(false));
        addCategories(f.db());
        Window w;
        QVERIFY(w.form.isOpened());
        QCOMPARE(w.form.windowTitle(), QStringLiteral("基础代码维护"));
        QCOMPARE(w.form.size(), QSize(544, 400));
        QStringList buttons;
        for (QAction *a : w.form.ToolBar->actions())
            buttons << (a->isSeparator() ? QStringLiteral("|") : a->text() + QLatin1Char(' ') + a->shortcut().toString());
        QCOMPARE(buttons, (QStringList{"增加 Ctrl+A", "删除 Ctrl+D", "保存 Ctrl+S", "|", "返回 Ctrl+Q"}));
        QCOMPARE(w.form.dmmcDBGridEh->column(0).caption(), QStringLiteral("代码分类"));
        QCOMPARE(w.form.dmdzbDBGridEh->column(0).caption(), QStringLiteral("编号"));
        QCOMPARE(w.form.dmdzbDBGridEh->column(1).caption(), QStringLiteral("名称"));

        // Maintained categories in Id order; the first one's values in code order.
        const int categories = f.count(QStringLiteral("S_DMMC where Xtbs = 1"));
        QCOMPARE(w.form.DMMCADOQuery->count(), categories);
        const int first = f.db().scalar(QStringLiteral("select min(Id) from S_DMMC where Xtbs = 1")).toInt();
        QCOMPARE(w.form.currentCategory(), first);
        QCOMPARE(w.shown(), stored(f.db(), first));
        // The first category has values, so the grid is editable; a category without values turns
        // it read-only below.
        QVERIFY(!w.form.dmdzbDBGridEh->isReadOnly());
        QVERIFY(!w.chooseCategory(82));

        QVERIFY(w.chooseCategory(80));
        QCOMPARE(w.form.currentCategory(), 80);
        QCOMPARE(w.values().count(), 0);
        QVERIFY(w.form.dmdzbDBGridEh->isReadOnly());
        QVERIFY(f.ui.prompter.shown().isEmpty());
    }

    // A new value takes the highest code of its category plus one, so no code repeats after a
    // deletion.
    void newCodes_data()
    {
        QTest::addColumn<int>("category");
        QTest::addColumn<QStringList>("deleteFirst");
        QTest::addColumn<QString>("code");
        QTest::newRow("empty category") << 80 << QStringList() << "01";
        // The highest code is 03, so the next is 04, zero-padded to two digits.
        QTest::newRow("after 03") << 81 << QStringList() << "04";
        // Deleting 02 leaves 03 as highest, so 02 is not reused and the new code is 04.
        QTest::newRow("02 deleted") << 81 << QStringList{"02"} << "04";
        // Deleting 03 leaves 02 as highest, so 03 comes back.
        QTest::newRow("03 deleted") << 81 << QStringList{"03"} << "03";
    }
    void newCodes()
    {
        QFETCH(int, category);
        QFETCH(QStringList, deleteFirst);
        QFETCH(QString, code);
        AppFixture f(AppFixture::withDemoData(false));
        addCategories(f.db());
        Window w;
        QVERIFY(w.chooseCategory(category));
        for (const QString &c : deleteFirst) {
            QVERIFY(w.values().locate(QStringLiteral("CODE"), c));
            w.form.DelBtn->trigger();
        }
        w.add(QStringLiteral("新"));
        QCOMPARE(w.values().value(QStringLiteral("CODE")).toString(), code);
        QCOMPARE(w.values().value(QStringLiteral("DMFL")).toInt(), category);
        QVERIFY(!w.form.dmdzbDBGridEh->isReadOnly());
        // The name cell is the current one, for the operator to type the name.
        QCOMPARE(w.form.dmdzbDBGridEh->currentColumn(), 1);

        QVERIFY(w.form.SaveBtnClick());
        QVERIFY(stored(f.db(), category).contains(code + QStringLiteral(" 新")));
        // For category 81 with one deletion: 3 minus 1 plus 1 gives 3 stored values.
        QCOMPARE(stored(f.db(), category).size(), (category == 80 ? 0 : 3) - int(deleteFirst.size()) + 1);
        QVERIFY(f.ui.prompter.shown().isEmpty());
    }

    void appendNeedsACategory()
    {
        AppFixture f(AppFixture::withDemoData(false));
        f.db().execute(QStringLiteral("update S_DMMC set Xtbs = 0"));
        Window w;
        // With every category hidden there is no current category, shown as -1, and the two
        // buttons below must add or delete nothing.
        QCOMPARE(w.form.currentCategory(), -1);
        w.form.AppendBtn->trigger();
        w.form.DelBtn->trigger();
        QCOMPARE(w.values().count(), 0);
        QVERIFY(!HasPendingUpdates(&w.values()));
    }

    void deleteTheLastValue()
    {
        AppFixture f(AppFixture::withDemoData(false));
        addCategories(f.db());
        // Only 02 stays in 81, so one deletion empties the category.
        f.db().execute(QStringLiteral("delete from S_DMDZB where DMFL = 81 and CODE <> '02'"));
        Window w;
        QVERIFY(w.chooseCategory(81));
        QVERIFY(!w.form.dmdzbDBGridEh->isReadOnly());
        w.form.DelBtn->trigger();
        QCOMPARE(w.values().count(), 0);
        // An emptied category makes the value grid read-only.
        QVERIFY(w.form.dmdzbDBGridEh->isReadOnly());
        QVERIFY(w.form.SaveBtnClick());
        QCOMPARE(stored(f.db(), 81), QStringList());
        // Saving the deletion must not touch other categories, including the hidden one.
        QCOMPARE(stored(f.db(), 82), QStringList{QStringLiteral("01 藏")});
    }

    // A value changed in one category, then another category chosen: the change is hidden by
    // the filter and still asks the question, whichever way the dialog is closed.
    void closeQuestion_data()
    {
        QTest::addColumn<bool>("change");
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("closed");
        QTest::addColumn<QString>("nameAfter");
        QTest::newRow("no change") << false << -1 << "返回" << true << "乙";
        QTest::newRow("cancel stays") << true << int(Prompter::Answer::Cancel) << "返回" << false << "乙";
        QTest::newRow("no drops") << true << int(Prompter::Answer::No) << "返回" << true << "乙";
        QTest::newRow("yes saves") << true << int(Prompter::Answer::Yes) << "返回" << true << "乙二";
        QTest::newRow("escape asks too") << true << int(Prompter::Answer::Cancel) << "escape" << false << "乙";
        QTest::newRow("close box asks too") << true << int(Prompter::Answer::Yes) << "close" << true << "乙二";
    }
    void closeQuestion()
    {
        QFETCH(bool, change);
        QFETCH(int, answer);
        QFETCH(QString, how);
        QFETCH(bool, closed);
        QFETCH(QString, nameAfter);
        AppFixture f(AppFixture::withDemoData(false));
        addCategories(f.db());
        Window w;
        w.form.show();
        // The dialog must be shown and exposed for the key click and the close to reach it.
        QVERIFY(QTest::qWaitForWindowExposed(&w.form));
        QSignalSpy finished(&w.form, &QDialog::finished);
        QVERIFY(w.chooseCategory(81));
        if (change) {
            QVERIFY(w.values().locate(QStringLiteral("CODE"), QStringLiteral("02")));
            w.typeName(QStringLiteral("乙二"));
        }
        // Moving to category 80 filters the edited row out of view, yet the pending change must
        // still trigger the question.
        QVERIFY(w.chooseCategory(80));
        // -1 means no answer is queued, because no question is expected.
        if (answer >= 0)
            f.ui.prompter.answer(Prompter::Answer(answer));

        if (how == QLatin1String("escape"))
            QTest::keyClick(w.form.dmmcDBGridEh, Qt::Key_Escape);
        else if (how == QLatin1String("close"))
            w.form.close();
        else
            w.form.CloseBtn->trigger();

        QCOMPARE(f.ui.prompter.texts(), change ? QStringList{kSaveQuestion} : QStringList());
        QCOMPARE(finished.count(), closed ? 1 : 0);
        QCOMPARE(w.form.isVisible(), !closed);
        QCOMPARE(f.db().scalar(QStringLiteral("select Name from S_DMDZB where DMFL = 81 and CODE = '02'")).toString(), nameAfter);
        QVERIFY(f.ui.errors().isEmpty());
    }

    // A refused save says so and keeps every change pending, also after Yes to the question;
    // the corrected save stores each row once.
    void failedSaveThenCorrected()
    {
        AppFixture f(AppFixture::withDemoData(false));
        addCategories(f.db());
        refuseBadNames(f.db());
        Window w;
        w.form.show();
        QSignalSpy finished(&w.form, &QDialog::finished);
        QVERIFY(w.chooseCategory(81));
        w.add(QStringLiteral("丁"));
        QVERIFY(w.chooseCategory(80));
        // Two pending inserts in two categories; the second breaks the name rule.
        w.add(QStringLiteral("bad"));
        // Makes the refused row current, so the later typeName corrects that row.
        QVERIFY(w.values().locate(QStringLiteral("Name"), QStringLiteral("bad")));

        QVERIFY(!w.form.SaveBtnClick());
        QCOMPARE(f.ui.prompter.texts(), QStringList{kSaveFailed});
        QVERIFY(!f.db().inTransaction());
        QCOMPARE(w.values().pendingCount(), 2);
        // The refused save stored nothing, not even the valid insert in 81.
        QCOMPARE(stored(f.db(), 81).size(), 3);
        QCOMPARE(stored(f.db(), 80), QStringList());

        f.ui.prompter.clear();
        f.ui.prompter.answer(Prompter::Answer::Yes);
        w.form.CloseBtn->trigger();
        // Yes to the close question tries the save, fails again and keeps the dialog open.
        QCOMPARE(f.ui.prompter.texts(), (QStringList{kSaveQuestion, kSaveFailed}));
        QCOMPARE(finished.count(), 0);
        QVERIFY(w.form.isVisible());
        QCOMPARE(w.values().pendingCount(), 2);

        w.typeName(QStringLiteral("good"));
        QVERIFY(w.form.SaveBtnClick());
        QCOMPARE(stored(f.db(), 80), QStringList{QStringLiteral("01 good")});
        QCOMPARE(stored(f.db(), 81), (QStringList{"01 甲", "02 乙", "03 丙", "04 丁"}));
        QVERIFY(!HasPendingUpdates(&w.values()));
        f.ui.prompter.clear();
        w.form.CloseBtn->trigger();
        QCOMPARE(finished.count(), 1);
        QVERIFY(f.ui.prompter.shown().isEmpty());
    }

    // The key the database gave the new row reaches the cache: an edit after the save updates
    // that row.
    void generatedKeyThenEdit()
    {
        AppFixture f(AppFixture::withDemoData(false));
        addCategories(f.db());
        Window w;
        QVERIFY(w.chooseCategory(80));
        w.add(QStringLiteral("初"));
        // Before the save the new row has no Id.
        QVERIFY(w.values().value(QStringLiteral("Id")).isNull());
        QVERIFY(w.form.SaveBtnClick());
        const QVariant id = w.values().value(QStringLiteral("Id"));
        QVERIFY(!id.isNull());
        // After the save the cached row carries the key the database gave it.
        QCOMPARE(f.db().scalar(QStringLiteral("select Id from S_DMDZB where DMFL = 80")).toInt(), id.toInt());

        // The edit must update the saved row rather than insert a second one, so one value
        // remains.
        w.typeName(QStringLiteral("改"));
        QVERIFY(w.form.SaveBtnClick());
        QCOMPARE(stored(f.db(), 80), QStringList{QStringLiteral("01 改")});
        w.form.DelBtn->trigger();
        QVERIFY(w.form.SaveBtnClick());
        QCOMPARE(stored(f.db(), 80), QStringList());
    }

    // A value started in the list (as a grid would) is saved once touched; left untouched it
    // is dropped. A name still in the cell editor is saved.
    void rowsBeingInserted_data()
    {
        QTest::addColumn<bool>("touched");
        QTest::newRow("touched") << true;
        QTest::newRow("untouched") << false;
    }
    void rowsBeingInserted()
    {
        QFETCH(bool, touched);
        AppFixture f(AppFixture::withDemoData(false));
        addCategories(f.db());
        Window w;
        QVERIFY(w.chooseCategory(81));
        // Appending straight on the data set already proposes the next code, 04.
        w.values().append();
        QCOMPARE(w.values().value(QStringLiteral("CODE")).toString(), QStringLiteral("04"));
        if (touched)
            w.values().setValue(QStringLiteral("Name"), QStringLiteral("戊"));
        QVERIFY(w.form.SaveBtnClick());
        // Either way nothing is left pending: the touched row is saved and the untouched one
        // dropped.
        QVERIFY(!HasPendingUpdates(&w.values()));
        QCOMPARE(stored(f.db(), 81).size(), touched ? 4 : 3);
        if (touched)
            QCOMPARE(stored(f.db(), 81).last(), QStringLiteral("04 戊"));
    }

    // A code repeated within its category, or a value without a name, is refused at the save,
    // naming the category and the code, and shown for correction; nothing is stored.
    void refusesRepeatedCodesAndEmptyNames_data()
    {
        QTest::addColumn<QString>("code");      // the new value's code in category 81; empty: as numbered
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("message");   // empty: saved
        QTest::newRow("code repeated") << "02" << "丁" << "代码分类“三项”中编号“02”重复，请改用其他编号后再保存！";
        // Blanks around the code are trimmed before the repeat check, so it matches 03.
        QTest::newRow("repeated with blanks") << " 03 " << "丁" << "代码分类“三项”中编号“03”重复，请改用其他编号后再保存！";
        // An empty code keeps the proposed 04, and a name of blanks counts as no name.
        QTest::newRow("no name") << "" << "  " << "代码分类“三项”中编号为“04”的代码没有名称，请输入名称后再保存！";
        QTest::newRow("new code") << "09" << "丁" << "";
    }
    void refusesRepeatedCodesAndEmptyNames()
    {
        QFETCH(QString, code);
        QFETCH(QString, name);
        QFETCH(QString, message);
        AppFixture f(AppFixture::withDemoData(false));
        addCategories(f.db());
        // Repeats already in the database are left alone: only changes are checked.
        f.db().execute(QStringLiteral("insert into S_DMDZB (DMFL, CODE, Name) values (82, '01', '又藏')"));
        Window w;
        QVERIFY(w.chooseCategory(81));
        w.add(name);
        if (!code.isEmpty()) {
            QAbstractItemModel *model = w.form.dmdzbDBGridEh->model();
            QVERIFY(model->setData(model->index(w.values().recNo() - 1, w.values().fieldIndex(QStringLiteral("CODE"))), code));
        }
        // Remembers the offending row, so the slot can check the form returns to it after a
        // refused save.
        const int bad = w.values().bookmark();
        // The same code in another category is no repeat.
        QVERIFY(w.chooseCategory(80));
        w.add(QStringLiteral("戊"));
        QAbstractItemModel *model = w.form.dmdzbDBGridEh->model();
        // Code 02 in category 80 repeats a code of 81 only, which is allowed.
        QVERIFY(model->setData(model->index(w.values().recNo() - 1, w.values().fieldIndex(QStringLiteral("CODE"))),
                               QStringLiteral("02")));

        const bool saved = message.isEmpty();
        QCOMPARE(w.form.SaveBtnClick(), saved);
        QCOMPARE(f.ui.prompter.texts(), saved ? QStringList() : QStringList{message});
        // On success 81 has its three values plus the new one, and 80 has one.
        QCOMPARE(stored(f.db(), 81).size(), saved ? 4 : 3);
        QCOMPARE(stored(f.db(), 80).size(), saved ? 1 : 0);
        if (!saved) {
            // After a refusal the form shows the offending category and row, and both inserts stay
            // pending.
            QCOMPARE(w.form.currentCategory(), 81);
            QCOMPARE(w.values().bookmark(), bad);
            QCOMPARE(w.values().pendingCount(), 2);
        }
    }

    void lastColumnFillsTheGrid()
    {
        AppFixture f(AppFixture::withDemoData(false));
        Window w;
        w.form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w.form));
        DataGrid *values = w.form.dmdzbDBGridEh;
        QVERIFY(values->horizontalHeader()->stretchLastSection());
        // The stretched last section makes the header exactly as wide as the viewport.
        QCOMPARE(values->horizontalHeader()->length(), values->viewport()->width());
        DataGrid *categories = w.form.dmmcDBGridEh;
        // The category columns fit inside their grid.
        QVERIFY(categories->viewport()->width() >= categories->horizontalHeader()->length());
    }

    void openEditorIsSaved()
    {
        AppFixture f(AppFixture::withDemoData(false));
        addCategories(f.db());
        Window w;
        w.form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w.form));
        QVERIFY(w.chooseCategory(81));
        DataGrid *grid = w.form.dmdzbDBGridEh;
        grid->setCurrentCell(0, 1);
        grid->edit(grid->currentIndex());
        auto *editor = grid->viewport()->findChild<QLineEdit *>();
        QVERIFY(editor);
        // The text is still only in the open cell editor, so the save must commit the editor
        // before writing.
        editor->setText(QStringLiteral("甲一"));
        QVERIFY(w.form.SaveBtnClick());
        QCOMPARE(stored(f.db(), 81).first(), QStringLiteral("01 甲一"));
    }
};

QTEST_MAIN(TestJCDMWHForm)
#include "tst_jcdmwh_form.moc"
