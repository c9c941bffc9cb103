/*
 * Tests the attribute and value settings dialog TDAKZSXSZForm: how it opens, its toolbar and two
 * grids, the value list that is filtered by the current attribute, saving attribute and value
 * edits together, and the question asked on close. Dialog owns one form per test and gives access
 * to its two datasets and grids. stored() reads both tables back, so a test can compare the
 * database with what it edited. Each test builds an AppFixture first; the fixture's prompter
 * records every message shown and plays back scripted answers.
 */
#include "app_fixture.h"

#include "archive_openers.h"
#include "dakzsxsz_form.h"
#include "data_grid.h"
#include "data_set.h"
#include "window_registry.h"

#include <QAction>
#include <QApplication>
#include <QTimer>
#include <QPushButton>
#include <QToolBar>

namespace {

// The question asked when the form closes with unsaved changes; tests compare it with the
// prompter's recorded texts.
const QString kSaveQuestion = QStringLiteral("数据已经修改，需要保存吗？");

struct Dialog {
    // The form is built along with the Dialog, so tests change the tables before they declare one.
    std::unique_ptr<TDAKZSXSZForm> form = std::make_unique<TDAKZSXSZForm>();
    // SXADOQuery holds the attributes; SXXXADOQuery holds the values of the current attribute, as
    // the SxId checks below show.
    DataSet &attributes() { return *form->SXADOQuery; }
    DataSet &values() { return *form->SXXXADOQuery; }
    void attribute(int id)
    {
        // QVERIFY returns only from this helper, so a failed locate marks the test failed while
        // the caller carries on.
        QVERIFY(attributes().locate(QStringLiteral("Id"), id));
    }
    // The values the value grid shows.
    QStringList shown()
    {
        QStringList out;
        // Column 0 is the value grid's only column, Name, so each row contributes its value text.
        for (int row = 0; row < form->SxxxDBGridEh->model()->rowCount(); ++row)
            out << form->SxxxDBGridEh->cellText(row, 0);
        return out;
    }
    void setCell(DataGrid *grid, int row, const QString &field, const QVariant &value)
    {
        QAbstractItemModel *model = grid->model();
        // Writes through the grid's model, as an edit typed into the grid would. The column is
        // taken from the dataset's field order, and a false result from setData fails the test.
        QVERIFY(model->setData(model->index(row, grid->dataSet()->fieldIndex(field)), value));
    }
};

// Every attribute "Id:Name:Sfqy" and its values in order, as stored.
QStringList stored(Database &db)
{
    QMap<int, QStringList> values;
    // Ordering by Id keeps each attribute's values in the order they were inserted.
    QSqlQuery v = db.exec(QStringLiteral("select SxId, Name from H_StafferSXXX order by Id"));
    while (v.next())
        values[v.value(0).toInt()] << v.value(1).toString();
    QStringList out;
    QSqlQuery q = db.exec(QStringLiteral("select Id, Name, Sfqy from H_StafferSX order by Id"));
    while (q.next())
        out << QStringLiteral("%1:%2:%3:%4").arg(q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                                                 values.value(q.value(0).toInt()).join(u','));
    return out;
}

} // namespace

class TestDAKZSXSZForm : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { InstallSchemaTypeHints(); }
    void init() { QUENDREL_REQUIRE_DB(); }

    // The menu item's opener shows the dialog modally and frees it.
    void opener()
    {
        AppFixture f(AppFixture::withDemoData(false));
        WindowRegistry windows;
        QWidget owner;
        QPointer<TDAKZSXSZForm> shown;
        QString title;
        // A zero-delay timer fires once the opener's modal loop is running, so it finds the dialog
        // as the active modal widget and closes it; otherwise the opener would never return.
        QTimer::singleShot(0, [&] {
            shown = qobject_cast<TDAKZSXSZForm *>(QApplication::activeModalWidget());
            QVERIFY(shown);
            title = shown->windowTitle();
            shown->CloseBtn->trigger();
        });
        // The opener returns the dialog's result, and closing through CloseBtn gives Rejected.
        QCOMPARE(OpenDAKZSXSZForm(windows, &owner), int(QDialog::Rejected));
        QCOMPARE(title, QStringLiteral("职工档案扩展属性设置"));
        QVERIFY(f.ui.prompter.shown().isEmpty());
        // The QPointer clears when the form is deleted, which shows that the opener freed it.
        QVERIFY(!shown);
    }

    void looksAsDesigned()
    {
        AppFixture f(AppFixture::withDemoData(false));
        Dialog d;
        QVERIFY(d.form->isOpened());
        QCOMPARE(d.form->windowTitle(), QStringLiteral("职工档案扩展属性设置"));
        QStringList buttons;
        for (QAction *a : d.form->ToolBar->actions())
            if (!a->isSeparator())
                buttons << a->objectName() + u' ' + a->text() + u' ' + a->shortcut().toString();
        // Each entry is object name, text and shortcut, with separators left out.
        QCOMPARE(buttons, (QStringList{"SaveBtn 保存 Ctrl+S", "CloseBtn 返回 Ctrl+Q"}));
        QCOMPARE(d.form->AppendxxButton->text(), QStringLiteral("添加选项"));
        QCOMPARE(d.form->DelxxButton->text(), QStringLiteral("删除选项"));
        QStringList columns;
        for (DataGrid *grid : {d.form->SXDBGridEh, d.form->SxxxDBGridEh})
            for (int i = 0; i < grid->columnCount(); ++i)
                columns << grid->column(i).fieldName() + u' ' + grid->column(i).caption();
        QCOMPARE(columns, (QStringList{"Id 属性序号", "Name 属性名称", "Sfqy 是否启用", "Name 选项内容"}));
        // The demo data holds 21 attributes, and after opening the one with Id 1 is current.
        QCOMPARE(d.attributes().count(), 21);
        QCOMPARE(d.attributes().value(QStringLiteral("Id")).toInt(), 1);
        QVERIFY(d.form->SXDBGridEh->column(0).isReadOnly());
    }

    // The value list follows the attribute; 删除选项 and editing only while there are values.
    void valuesFollowTheAttribute()
    {
        AppFixture f(AppFixture::withDemoData(false));
        f.db().execute(QStringLiteral("delete from H_StafferSXXX"));
        // Only attributes 2 and 3 get values, so attribute 1, current when the form opens, has
        // none.
        f.db().execute(QStringLiteral("insert into H_StafferSXXX (SxId, Name) values (2, '甲'), (2, '乙'), (3, '丙')"));
        Dialog d;
        d.form->show();
        // With no values shown, 删除选项 is hidden and the value grid is read-only.
        QVERIFY(d.shown().isEmpty());
        QVERIFY(!d.form->DelxxButton->isVisible());
        QVERIFY(d.form->SxxxDBGridEh->isReadOnly());
        d.attribute(2);
        QCOMPARE(d.shown(), (QStringList{"甲", "乙"}));
        QVERIFY(d.form->DelxxButton->isVisible());
        QVERIFY(!d.form->SxxxDBGridEh->isReadOnly());
        d.attribute(3);
        QCOMPARE(d.shown(), QStringList{"丙"});
        // Deleting the only value hides 删除选项 again.
        d.form->DelxxButton->click();
        QVERIFY(d.shown().isEmpty());
        QVERIFY(!d.form->DelxxButton->isVisible());
        // The deletion counts as a pending change before any save.
        QVERIFY(d.form->Modified());
        // 添加选项 adds an empty value and counts as a change even with nothing typed.
        d.attribute(1);
        d.form->AppendxxButton->click();
        QCOMPARE(d.shown(), QStringList{""});
        // The new value takes its SxId from the current attribute.
        QCOMPARE(d.values().value(QStringLiteral("SxId")).toInt(), 1);
        QVERIFY(d.form->DelxxButton->isVisible());
        d.form->hide();
    }

    // Changes of several attributes and their values go out in one save.
    void roundTrip()
    {
        AppFixture f(AppFixture::withDemoData(false));
        f.db().execute(QStringLiteral("delete from H_StafferSXXX"));
        f.db().execute(QStringLiteral("insert into H_StafferSXXX (SxId, Name) values (2, '甲'), (2, '乙')"));
        Dialog d;
        d.attribute(1);
        d.setCell(d.form->SXDBGridEh, 0, QStringLiteral("Name"), QStringLiteral("血型ABO"));
        // Sfqy is set to 0 through the same model path as the name.
        d.setCell(d.form->SXDBGridEh, 0, QStringLiteral("Sfqy"), 0);
        d.form->AppendxxButton->click();
        // 250 characters is the column's full width, as valueLength checks.
        const QString longest(250, QChar(u'长'));
        d.setCell(d.form->SxxxDBGridEh, 0, QStringLiteral("Name"), longest);
        d.attribute(2);
        d.setCell(d.form->SxxxDBGridEh, 1, QStringLiteral("Name"), QStringLiteral("乙二"));
        // Moves to the first value, 甲, so the delete leaves only 乙二.
        d.values().first();
        d.form->DelxxButton->click();
        d.attribute(5);
        // Row 4 of the attribute grid is the attribute with Id 5 located just before.
        d.setCell(d.form->SXDBGridEh, 4, QStringLiteral("Sfqy"), 1);
        QVERIFY(d.form->SaveBtnClick());
        QVERIFY(!d.form->Modified());
        const QStringList all = stored(f.db());
        QCOMPARE(all.size(), 21);
        // Because stored() orders by Id, positions 0, 1 and 4 are attributes 1, 2 and 5.
        QCOMPARE((QStringList{all.at(0), all.at(1), all.at(4)}),
                 (QStringList{"1:血型ABO:0:" + longest, "2:身高:1:乙二", "5:自定义项目5:1:"}));
        // The filter is back on the attribute shown.
        QCOMPARE(d.shown(), QStringList{});
        QVERIFY(f.ui.prompter.shown().isEmpty());
        // Nothing left to save: closing asks nothing.
        d.form->reject();
        QVERIFY(f.ui.prompter.shown().isEmpty());
    }

    // The value column holds 250 characters and no more.
    void valueLength()
    {
        AppFixture f(AppFixture::withDemoData(false));
        Dialog d;
        d.form->AppendxxButton->click();
        // The dataset reports the field's size as 250.
        QCOMPARE(d.values().field(QStringLiteral("Name")).size(), 250);
        // One character more than the field size makes setValue throw DbError.
        QVERIFY_THROWS_EXCEPTION(DbError, d.values().setValue(QStringLiteral("Name"), QString(251, u'x')));
    }

    // Each row gives the answer, whether the form then closes, and the name stored for attribute 1
    // afterwards; only Yes writes the edit, and the others keep the demo name 血型.
    void closeQuestion_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("closes");
        QTest::addColumn<QString>("name");
        QTest::newRow("yes saves") << int(Prompter::Answer::Yes) << true << "学历层次";
        QTest::newRow("no discards") << int(Prompter::Answer::No) << true << "血型";
        QTest::newRow("cancel stays") << int(Prompter::Answer::Cancel) << false << "血型";
    }
    void closeQuestion()
    {
        QFETCH(int, answer);
        QFETCH(bool, closes);
        QFETCH(QString, name);
        AppFixture f(AppFixture::withDemoData(false));
        Dialog d;
        d.form->show();
        d.setCell(d.form->SXDBGridEh, 0, QStringLiteral("Name"), QStringLiteral("学历层次"));
        // Scripts the answer to the next question.
        f.ui.prompter.answer(Prompter::Answer(answer));
        d.form->CloseBtn->trigger();
        QCOMPARE(d.form->isVisible(), !closes);
        QCOMPARE(f.ui.prompter.texts(), QStringList{kSaveQuestion});
        // Reads the database directly to see whether the close stored the rename.
        QCOMPARE(f.db().scalar(QStringLiteral("select Name from H_StafferSX where Id = 1")).toString(), name);
    }

    // A failed save says so, keeps every change and the dialog open after Yes.
    void failedSaveKeepsEverything()
    {
        AppFixture f(AppFixture::withDemoData(false));
        f.db().execute(QStringLiteral("delete from H_StafferSXXX"));
        Dialog d;
        d.form->show();
        d.setCell(d.form->SXDBGridEh, 0, QStringLiteral("Name"), QStringLiteral("学历层次"));
        d.form->AppendxxButton->click();
        d.setCell(d.form->SxxxDBGridEh, 0, QStringLiteral("Name"), QStringLiteral("本科"));
        // Someone else renames the attribute meanwhile.
        f.db().execute(QStringLiteral("update H_StafferSX set Name = '别人改的' where Id = 1"));
        // Yes answers the save question and No declines to take the stored version, so the form
        // stays open.
        f.ui.prompter.answer({Prompter::Answer::Yes, Prompter::Answer::No});
        d.form->CloseBtn->trigger();
        QVERIFY(d.form->isVisible());
        // The failure message names the record by its Id and the name edited here.
        QCOMPARE(f.ui.prompter.texts(), (QStringList{kSaveQuestion, "数据存储失败！\n下列记录已被其他操作员修改或删除：\n1 学历层次",
                                                     QStringLiteral("放弃对这些记录的修改，改用数据库中现在的内容吗？\n其余的修改仍然保留，可以再次保存。")}));
        QVERIFY(d.form->Modified());
        QCOMPARE(d.shown(), QStringList{"本科"});
        // The new value 本科 never reached the database.
        QCOMPARE(f.count("H_StafferSXXX where SxId = 1"), 0);
        d.form->hide();
    }
};

QTEST_MAIN(TestDAKZSXSZForm)
#include "tst_dakzsxsz_form.moc"
