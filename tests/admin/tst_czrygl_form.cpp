#include "app_fixture.h"
#include "admin_openers.h"
#include "czrygl_form.h"
#include "data_grid.h"
#include "data_set.h"
#include "dataset_helpers.h"
#include "grid_header_view.h"
#include "window_registry.h"

#include <QAction>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QTableView>
#include <QToolBar>

namespace {

const QString kAdminId = QStringLiteral("20010100000000000001");
const QString kSaveQuestion = QStringLiteral("数据已经修改，需要保存吗？");
const QString kSaveFailed = QStringLiteral("保存失败！");

// A cell edited as the grid's editor does it: through the grid's model.
void setCell(DataGrid *grid, int viewRow, const QString &field, const QVariant &value)
{
    QAbstractItemModel *model = grid->model();
    QVERIFY(model->setData(model->index(viewRow, grid->dataSet()->fieldIndex(field)), value));
}

// The rights rows of an operator in the database, in the order they were made: "FId:XTbs:CZQX".
QStringList storedRights(Database &db, const QString &operatorId)
{
    QSqlQuery q = db.exec(QStringLiteral("select FId, XTbs, CZQX from S_CZRYFunction where RYId = :id order by Id"),
                          QVariantMap{{QStringLiteral("id"), operatorId}});
    QStringList out;
    while (q.next())
        out << QStringLiteral("%1:%2:%3").arg(q.value(0).toString()).arg(q.value(1).toInt()).arg(q.value(2).toInt());
    return out;
}

// The functions in Id order, as a new operator's rights rows must follow them: "Id:Xtbs:0".
QStringList newRightsRows(Database &db)
{
    QSqlQuery q = db.exec(QStringLiteral("select Id, Xtbs from S_FunctionList order by Id"));
    QStringList out;
    while (q.next())
        out << QStringLiteral("%1:%2:0").arg(q.value(0).toString()).arg(q.value(1).toInt());
    return out;
}

// The values of one field over the rows a grid shows.
QStringList shown(DataGrid *grid, const QString &field)
{
    QStringList out;
    const int column = grid->columnByField(field)->index();
    for (int row = 0; row < grid->model()->rowCount(); ++row)
        out << grid->cellText(row, column);
    return out;
}

void clickTitle(DataGrid *grid, const QString &field)
{
    GridHeaderView *header = grid->gridHeader();
    const int section = grid->columnByField(field)->modelColumn();
    const QPoint at(header->sectionViewportPosition(section) + header->sectionSize(section) / 2, header->titleHeight() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
}

// A function that rights govern but that is hidden from the rights grid (Xtbs 0).
void addHiddenFunction(Database &db)
{
    db.execute(QStringLiteral("insert into S_FunctionList (Id, Name, Code, BarCode, Xtbs) "
                              "values ('0000', '隐藏功能', 'm_hidden', '', 0)"));
}

struct Window {
    std::unique_ptr<TCZRYGLForm> form = std::make_unique<TCZRYGLForm>();
    DataSet &operators() { return *form->CZRYADOQuery; }
    DataSet &rights() { return *form->CZQXADOQuery; }
    QString currentId() { return operators().value(QStringLiteral("Id")).toString(); }
    bool pending() { return HasPendingUpdates(&operators()) || HasPendingUpdates(&rights()); }
    // 增加, then code and name typed into the new row.
    QString add(const QString &code, const QString &name)
    {
        form->AppendBtn->trigger();
        const int row = operators().recNo() - 1;
        if (!code.isNull())
            setCell(form->CZRYDBGridEh, row, QStringLiteral("Code"), code);
        if (!name.isNull())
            setCell(form->CZRYDBGridEh, row, QStringLiteral("Name"), name);
        return currentId();
    }
    bool gotoOperator(const QString &id) { return operators().locate(QStringLiteral("Id"), id); }
};

} // namespace

class TestCZRYGLForm : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() { QUENDREL_REQUIRE_DB(); }

    void looksAsDesigned()
    {
        AppFixture f(AppFixture::withDemoData(false));
        Window w;
        QVERIFY(w.form->isOpened());
        QCOMPARE(w.form->windowTitle(), QStringLiteral("操作人员管理"));

        QStringList buttons;
        for (QAction *a : w.form->ToolBar->actions())
            buttons << (a->isSeparator() ? QStringLiteral("|")
                                         : a->objectName() + QLatin1Char(' ') + a->text() + QLatin1Char(' ')
                                               + a->shortcut().toString());
        QCOMPARE(buttons, (QStringList{"AppendBtn 增加 Ctrl+A", "Delbtn 删除 Ctrl+D", "SaveBtn 保存 Ctrl+S", "|",
                                       "CloseBtn 返回 Ctrl+Q"}));
        QStringList headings;
        for (QLabel *l : w.form->findChildren<QLabel *>())
            headings << l->text();
        headings.sort();
        QCOMPARE(headings, (QStringList{"操作人员信息", "操作人员权限"}));

        const auto columns = [](DataGrid *grid) {
            QStringList out;
            for (int c = 0; c < grid->columnCount(); ++c)
                out << QStringLiteral("%1 %2 %3").arg(grid->column(c).fieldName(), grid->column(c).caption()).arg(grid->column(c).width());
            return out;
        };
        QCOMPARE(columns(w.form->CZRYDBGridEh), (QStringList{"Code 登录编号 112", "Name 操作员 126", "DeptName 管辖部门 212"}));
        QCOMPARE(columns(w.form->CZQXDBGridEh), (QStringList{"FName 功能模块 198", "CZQX 操作权限 65"}));
        QCOMPARE(w.form->CZQXDBGridEh->column(1).editor(), GridEditor::CheckBox);
        QVERIFY(w.form->CZQXDBGridEh->column(0).isReadOnly());
        QCOMPARE(w.form->CZRYDBGridEh->column(2).editor(), GridEditor::Lookup);

        // The delivered operator with every right.
        QCOMPARE(shown(w.form->CZRYDBGridEh, QStringLiteral("Code")), QStringList{QStringLiteral("Admin")});
        QCOMPARE(w.rights().count(), 31);
        QCOMPARE(shown(w.form->CZQXDBGridEh, QStringLiteral("CZQX")), QStringList(31, QStringLiteral("√")));
        QCOMPARE(w.form->CZQXDBGridEh->cellText(0, 0), f.db().scalar(QStringLiteral("select Name from S_FunctionList order by Id")).toString());
        QVERIFY(f.ui.prompter.shown().isEmpty());
    }

    // 增加: an identifier, the root of all departments, one rights row per function in Id order
    // (hidden functions too, none allowed); saved with the rights ticked, and read back.
    // Another operator changed the administrator and one of his rights meanwhile, on a connection
    // of his own: the message names both; taking their stored version keeps the new operator,
    // which the next 保存 stores.
    void conflictIsNamedAndItsStoredVersionTaken()
    {
        AppFixture f(AppFixture::withDemoData(false));
        Window w;
        QVERIFY(w.gotoOperator(kAdminId));
        const QString code = w.operators().value(QStringLiteral("Code")).toString();
        const QVariant rightId = w.rights().valueAt(0, w.rights().fieldIndex(QStringLiteral("Id")));
        const QString function = w.rights().valueAt(0, w.rights().fieldIndex(QStringLiteral("FName"))).toString();
        QVERIFY(!function.isEmpty());
        std::unique_ptr<Database> theirs = f.t.openSecond();
        theirs->execute(QStringLiteral("update S_CZRYB set Name = '别人改的' where Id = :id"), QVariantMap{{"id", kAdminId}});
        theirs->execute(QStringLiteral("update S_CZRYFunction set CZQX = 7 where Id = :id"), QVariantMap{{"id", rightId}});

        setCell(w.form->CZRYDBGridEh, w.operators().recNo() - 1, QStringLiteral("Name"), QStringLiteral("管理员甲"));
        QCOMPARE(w.rights().valueAt(0, w.rights().fieldIndex(QStringLiteral("CZQX"))).toInt(), 1);
        setCell(w.form->CZQXDBGridEh, 0, QStringLiteral("CZQX"), 0);
        const QString added = w.add(QStringLiteral("d1"), QStringLiteral("丁"));
        f.ui.prompter.answer(Prompter::Answer::Yes);
        QVERIFY(!w.form->SaveBtnClick());
        QCOMPARE(f.ui.prompter.texts(),
                 (QStringList{QStringList{kSaveFailed, QStringLiteral("下列记录已被其他操作员修改或删除："),
                                          code + QStringLiteral(" 管理员甲"), code + QStringLiteral(" 管理员甲 ") + function}
                                  .join(QLatin1Char('\n')),
                              QStringLiteral("放弃对这些记录的修改，改用数据库中现在的内容吗？\n其余的修改仍然保留，可以再次保存。")}));
        QCOMPARE(f.count(QStringLiteral("S_CZRYB")), 1);

        QVERIFY(w.gotoOperator(kAdminId));
        QCOMPARE(w.operators().value(QStringLiteral("Name")).toString(), QStringLiteral("别人改的"));
        QVERIFY(w.rights().locate(QStringLiteral("Id"), rightId));
        QCOMPARE(w.rights().value(QStringLiteral("CZQX")).toInt(), 7);
        QCOMPARE(w.operators().pendingCount(), 1);
        QVERIFY(w.form->SaveBtnClick());
        QVERIFY(!w.pending());
        QCOMPARE(f.count(QStringLiteral("S_CZRYB")), 2);
        QCOMPARE(storedRights(f.db(), added), newRightsRows(f.db()));
        QCOMPARE(f.db().scalar(QStringLiteral("select Name from S_CZRYB where Id = :id"), QVariantMap{{"id", kAdminId}}).toString(),
                 QStringLiteral("别人改的"));
        QVERIFY(f.ui.errors().isEmpty());
    }

    void addSaveAndReopen()
    {
        AppFixture f(AppFixture::withDemoData(false));
        addHiddenFunction(f.db());
        QString id;
        {
            Window w;
            id = w.add(QStringLiteral("wang"), QStringLiteral("王五"));
            QCOMPARE(id.size(), 20);
            QCOMPARE(w.operators().value(QStringLiteral("DeptLvCode")).toString(), QStringLiteral("00"));
            QCOMPARE(w.rights().count(), 31);   // the hidden function is not shown
            QCOMPARE(shown(w.form->CZQXDBGridEh, QStringLiteral("CZQX")), QStringList(31, QString()));
            setCell(w.form->CZQXDBGridEh, 2, QStringLiteral("CZQX"), 1);
            const QString ticked = w.rights().valueAt(2, w.rights().fieldIndex(QStringLiteral("FId"))).toString();

            QVERIFY(w.form->SaveBtnClick());
            QVERIFY(!w.pending());
            QStringList expected = newRightsRows(f.db());
            expected.replaceInStrings(QRegularExpression(QStringLiteral("^(%1:1):0$").arg(ticked)), QStringLiteral("\\1:1"));
            QCOMPARE(storedRights(f.db(), id), expected);
            QCOMPARE(expected.size(), 32);
            QSqlQuery q = f.db().exec(QStringLiteral("select Code, Name, DeptLvCode, Pass from S_CZRYB where Id = :id"),
                                      QVariantMap{{QStringLiteral("id"), id}});
            QVERIFY(q.next());
            QCOMPARE(q.value(0).toString(), QStringLiteral("wang"));
            QCOMPARE(q.value(1).toString(), QStringLiteral("王五"));
            QCOMPARE(q.value(2).toString(), QStringLiteral("00"));
            QVERIFY(q.value(3).isNull());
            // Generated row numbers reached the cache: a second save sends nothing twice.
            setCell(w.form->CZQXDBGridEh, 2, QStringLiteral("CZQX"), 0);
            QVERIFY(w.form->SaveBtnClick());
            QCOMPARE(storedRights(f.db(), id), newRightsRows(f.db()));
        }
        Window again;
        QVERIFY(again.gotoOperator(id));
        QCOMPARE(again.operators().value(QStringLiteral("Name")).toString(), QStringLiteral("王五"));
        QCOMPARE(again.rights().count(), 31);
        QVERIFY(!again.pending());
        QCOMPARE(f.count(QStringLiteral("S_CZRYB")), 2);
        QVERIFY(f.ui.prompter.shown().isEmpty());
    }

    // Deleting removes the operator's rights whatever their XTbs, saved or not.
    void deleteRemovesRights()
    {
        AppFixture f(AppFixture::withDemoData(false));
        addHiddenFunction(f.db());
        Window w;
        const QString saved = w.add(QStringLiteral("a1"), QStringLiteral("甲"));
        QVERIFY(w.form->SaveBtnClick());
        QCOMPARE(storedRights(f.db(), saved).size(), 32);

        // A new operator deleted before any save leaves nothing pending.
        w.add(QStringLiteral("b1"), QStringLiteral("乙"));
        w.form->Delbtn->trigger();
        QVERIFY(!w.pending());

        QVERIFY(w.gotoOperator(saved));
        w.form->Delbtn->trigger();
        QVERIFY(!w.operators().locate(QStringLiteral("Id"), saved));
        QVERIFY(w.gotoOperator(kAdminId));
        QCOMPARE(w.rights().count(), 31);   // the next operator's rights are shown
        QVERIFY(w.form->SaveBtnClick());
        QCOMPARE(f.count(QStringLiteral("S_CZRYB")), 1);
        QCOMPARE(f.count(QStringLiteral("S_CZRYFunction where RYId <> '20010100000000000001'")), 0);
        QCOMPARE(storedRights(f.db(), kAdminId).size(), 31);

        // The last operator gone: the rights grid is empty.
        w.form->Delbtn->trigger();
        QCOMPARE(w.operators().count(), 0);
        QCOMPARE(w.rights().count(), 0);
    }

    // The 操作权限 title inverts the rights shown, keeps the current row and sorts nothing; the
    // other title sorts.
    void titleClicks()
    {
        AppFixture f(AppFixture::withDemoData(false));
        addHiddenFunction(f.db());
        Window w;
        const QString other = w.add(QStringLiteral("c1"), QStringLiteral("丙"));
        QVERIFY(w.form->SaveBtnClick());
        QVERIFY(w.gotoOperator(kAdminId));
        w.form->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.form.get()));
        DataGrid *grid = w.form->CZQXDBGridEh;
        setCell(grid, 1, QStringLiteral("CZQX"), 0);
        w.rights().setRecNo(5);
        const QString before = w.rights().value(QStringLiteral("FId")).toString();

        clickTitle(grid, QStringLiteral("CZQX"));
        QStringList expected(31, QString());
        expected[1] = QStringLiteral("√");
        QCOMPARE(shown(grid, QStringLiteral("CZQX")), expected);
        QCOMPARE(w.rights().value(QStringLiteral("FId")).toString(), before);
        QCOMPARE(w.rights().sort(), QString());
        QCOMPARE(grid->columnByField(QStringLiteral("CZQX"))->sortMarker(), GridSortMarker::None);

        clickTitle(grid, QStringLiteral("CZQX"));
        expected = QStringList(31, QStringLiteral("√"));
        expected[1] = QString();
        QCOMPARE(shown(grid, QStringLiteral("CZQX")), expected);

        // Rights not shown were left alone.
        QVERIFY(w.form->SaveBtnClick());
        QCOMPARE(storedRights(f.db(), other), newRightsRows(f.db()));
        QCOMPARE(f.count(QStringLiteral("S_CZRYFunction where CZQX = 0 and RYId = '20010100000000000001'")), 1);

        clickTitle(grid, QStringLiteral("FName"));
        QCOMPARE(w.rights().sort(), QStringLiteral("FName ASC"));
        QCOMPARE(grid->columnByField(QStringLiteral("FName"))->sortMarker(), GridSortMarker::Down);
        clickTitle(grid, QStringLiteral("FName"));
        QCOMPARE(w.rights().sort(), QStringLiteral("FName DESC"));
        clickTitle(w.form->CZRYDBGridEh, QStringLiteral("Code"));
        QCOMPARE(w.operators().sort(), QStringLiteral("Code ASC"));
    }

    // A right changed for one operator, then another operator chosen: the change is hidden by
    // the rights filter and still asks the question.
    void closeQuestion_data()
    {
        QTest::addColumn<bool>("change");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("closed");
        QTest::addColumn<int>("allowedAfter");
        QTest::newRow("no change, no question") << false << -1 << true << 31;
        QTest::newRow("cancel stays") << true << int(Prompter::Answer::Cancel) << false << 31;
        QTest::newRow("no drops") << true << int(Prompter::Answer::No) << true << 31;
        QTest::newRow("yes saves") << true << int(Prompter::Answer::Yes) << true << 30;
    }
    void closeQuestion()
    {
        QFETCH(bool, change);
        QFETCH(int, answer);
        QFETCH(bool, closed);
        QFETCH(int, allowedAfter);
        AppFixture f(AppFixture::withDemoData(false));
        f.db().execute(QStringLiteral("insert into S_CZRYB (Id, Code, Name, DeptLvCode) values ('1', 'zz', '末位', '01')"));
        Window w;
        w.form->show();
        QVERIFY(w.gotoOperator(kAdminId));
        if (change)
            setCell(w.form->CZQXDBGridEh, 0, QStringLiteral("CZQX"), 0);
        QVERIFY(w.gotoOperator(QStringLiteral("1")));
        QCOMPARE(w.rights().count(), 0);
        if (answer >= 0)
            f.ui.prompter.answer(Prompter::Answer(answer));

        QCOMPARE(w.form->close(), closed);
        QCOMPARE(f.ui.prompter.texts(), change ? QStringList{kSaveQuestion} : QStringList());
        if (change)
            QCOMPARE(f.ui.prompter.last().message.buttons, Prompter::Buttons::YesNoCancel);
        QCOMPARE(w.form->isVisible(), !closed);
        // Only a save empties the caches (a closed window is freed with them).
        QCOMPARE(w.pending(), change && answer != int(Prompter::Answer::Yes));
        QCOMPARE(f.count(QStringLiteral("S_CZRYFunction where CZQX = 1")), allowedAfter);
        QVERIFY(f.ui.errors().isEmpty());
    }

    // A failed save says so and keeps every change pending, also after Yes to the question;
    // once the cause is gone, the next save stores each row once.
    void failedSaveKeepsEverything()
    {
        AppFixture f(AppFixture::withDemoData(false));
        Window w;
        w.form->show();
        const QString id = w.add(QStringLiteral("d1"), QStringLiteral("丁"));
        QVERIFY(w.gotoOperator(kAdminId));
        setCell(w.form->CZQXDBGridEh, 0, QStringLiteral("CZQX"), 0);
        f.db().execute(QStringLiteral("alter table S_CZRYFunction rename to S_CZRYFunction_away"));

        QVERIFY(!w.form->SaveBtnClick());
        QCOMPARE(f.ui.prompter.texts(), QStringList{kSaveFailed});
        QVERIFY(!f.db().inTransaction());
        QCOMPARE(f.count(QStringLiteral("S_CZRYB")), 1);   // the operators' part was rolled back
        QVERIFY(w.pending());
        QCOMPARE(w.operators().pendingCount(), 1);
        QCOMPARE(w.rights().pendingCount(), 32);

        f.ui.prompter.clear();
        f.ui.prompter.answer(Prompter::Answer::Yes);
        QVERIFY(!w.form->close());
        QCOMPARE(f.ui.prompter.texts(), (QStringList{kSaveQuestion, kSaveFailed}));
        QVERIFY(w.form->isVisible());
        QCOMPARE(w.rights().pendingCount(), 32);

        f.db().execute(QStringLiteral("alter table S_CZRYFunction_away rename to S_CZRYFunction"));
        QVERIFY(w.form->SaveBtnClick());
        QVERIFY(!w.pending());
        QCOMPARE(f.count(QStringLiteral("S_CZRYB")), 2);
        QCOMPARE(storedRights(f.db(), id), newRightsRows(f.db()));
        QCOMPARE(f.count(QStringLiteral("S_CZRYFunction")), 62);
        QCOMPARE(f.count(QStringLiteral("S_CZRYFunction where CZQX = 0 and RYId = '20010100000000000001'")), 1);
        f.ui.prompter.clear();
        QVERIFY(w.form->close());
        QVERIFY(f.ui.prompter.shown().isEmpty());
    }

    void loginCodes_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("refused");
        QTest::newRow("same code") << "Admin" << true;
        QTest::newRow("other case, blanks") << " aDMIN " << true;
        QTest::newRow("new code") << "Admin2" << false;
        QTest::newRow("no code") << QString() << false;
    }
    void loginCodes()
    {
        QFETCH(QString, code);
        QFETCH(bool, refused);
        AppFixture f(AppFixture::withDemoData(false));
        Window w;
        const QString id = w.add(code, QStringLiteral("戊"));
        // Codes may stay empty in several operators.
        w.add(QString(), QStringLiteral("己"));

        QCOMPARE(w.form->SaveBtnClick(), !refused);
        if (refused) {
            QCOMPARE(f.ui.prompter.texts(),
                     QStringList{QStringLiteral("登录编号“%1”已有其他操作员使用，请改用其他编号后再保存！").arg(code.trimmed())});
            QCOMPARE(w.currentId(), id);   // the operator to put right is shown
            QCOMPARE(f.count(QStringLiteral("S_CZRYB")), 1);
            QVERIFY(w.pending());
            setCell(w.form->CZRYDBGridEh, w.operators().recNo() - 1, QStringLiteral("Code"), QStringLiteral("wu"));
            QVERIFY(w.form->SaveBtnClick());
        } else {
            QVERIFY(f.ui.prompter.shown().isEmpty());
        }
        QCOMPARE(f.count(QStringLiteral("S_CZRYB")), 3);
        // Changing another field of a row that already shares a code is not this save's doing.
        f.db().execute(QStringLiteral("update S_CZRYB set Code = 'admin' where Id = :id"), QVariantList{id});
        Window again;
        QVERIFY(again.gotoOperator(kAdminId));
        setCell(again.form->CZRYDBGridEh, again.operators().recNo() - 1, QStringLiteral("Name"), QStringLiteral("管理员"));
        f.ui.prompter.clear();
        QVERIFY(!again.form->SaveBtnClick());   // this row is changed and its code is shared
        QCOMPARE(f.ui.prompter.shown().size(), 1);
    }

    // A row started in the operators' list (as a grid would) is saved once touched, with its
    // rights, also when the operator moved on to another row before saving (which posts it);
    // left untouched it is dropped.
    void rowsBeingInserted_data()
    {
        QTest::addColumn<bool>("touched");
        QTest::addColumn<bool>("movedOn");
        QTest::newRow("touched") << true << false;
        QTest::newRow("touched, then another row") << true << true;
        QTest::newRow("untouched") << false << false;
    }
    void rowsBeingInserted()
    {
        QFETCH(bool, touched);
        QFETCH(bool, movedOn);
        AppFixture f(AppFixture::withDemoData(false));
        Window w;
        w.operators().append();
        const QString id = w.currentId();
        QCOMPARE(id.size(), 20);
        if (touched)
            w.operators().setValue(QStringLiteral("Name"), QStringLiteral("庚"));
        if (movedOn) {
            QVERIFY(w.gotoOperator(kAdminId));
            QVERIFY(w.gotoOperator(id));
            QCOMPARE(w.rights().count(), f.count(QStringLiteral("S_FunctionList where Xtbs = 1")));
        }
        QVERIFY(w.form->SaveBtnClick());
        QVERIFY(!w.pending());
        QCOMPARE(f.count(QStringLiteral("S_CZRYB")), touched ? 2 : 1);
        QCOMPARE(storedRights(f.db(), id), touched ? newRightsRows(f.db()) : QStringList());
    }

    // The department column lists each department's level code and name; the choice sets the
    // operator's subtree.
    void departmentLookup()
    {
        AppFixture f(AppFixture::withDemoData(true));
        Window w;
        w.form->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.form.get()));
        const QString id = w.add(QStringLiteral("h1"), QStringLiteral("辛"));
        DataGrid *grid = w.form->CZRYDBGridEh;
        const int column = grid->columnByField(QStringLiteral("DeptName"))->index();
        const int row = w.operators().recNo() - 1;
        QCOMPARE(grid->cellText(row, column), QString());   // "00" is no department

        DataSet &depts = *w.form->DeptADOQuery;
        QVERIFY(depts.count() > 2);
        const int pick = 2;
        const QString lvCode = depts.valueAt(pick, depts.fieldIndex(QStringLiteral("LvCode"))).toString();
        const QString name = depts.valueAt(pick, depts.fieldIndex(QStringLiteral("Name"))).toString();

        grid->setCurrentCell(row, column);
        grid->edit(grid->currentIndex());
        auto *combo = grid->viewport()->findChild<QComboBox *>();
        QVERIFY(combo);
        auto *list = qobject_cast<QTableView *>(combo->view());
        QVERIFY(list);
        QVERIFY(!list->isColumnHidden(depts.fieldIndex(QStringLiteral("LvCode"))));
        QVERIFY(!list->isColumnHidden(depts.fieldIndex(QStringLiteral("Name"))));
        QVERIFY(list->isColumnHidden(depts.fieldIndex(QStringLiteral("Id"))));
        combo->setCurrentIndex(pick);
        // The editor is still open when 保存 is pressed: its choice is saved.
        QVERIFY(w.form->SaveBtnClick());
        QCOMPARE(grid->cellText(row, column), name);
        QCOMPARE(f.db().scalar(QStringLiteral("select DeptLvCode from S_CZRYB where Id = :id"), QVariantList{id}).toString(),
                 lvCode);
        QVERIFY(f.ui.prompter.shown().isEmpty());
    }

    // A scope chosen from the departments as the window read them is saved as that department's
    // code now: another clerk re-coded it meanwhile. One deleted meanwhile refuses the save.
    void scopeTakesTheStoredDepartmentCode()
    {
        AppFixture f(AppFixture::withDemoData(true));
        Window w;
        DataSet &depts = *w.form->DeptADOQuery;
        QVERIFY(depts.count() > 3);
        const auto pick = [&depts](int row, const char *field) {
            return depts.valueAt(row, depts.fieldIndex(QString::fromLatin1(field))).toString();
        };
        const QString moved = pick(2, "Id"), movedCode = pick(2, "LvCode"), movedName = pick(2, "Name");
        const QString gone = pick(3, "Id"), goneCode = pick(3, "LvCode"), goneName = pick(3, "Name");
        const QString id = w.add(QStringLiteral("h2"), QStringLiteral("甲"));
        w.operators().edit();
        w.operators().setValue(QStringLiteral("DeptLvCode"), movedCode);
        w.operators().post();
        std::unique_ptr<Database> other = f.t.openSecond();
        other->execute(QStringLiteral("update H_Depart set LvCode='7777' where Id=:id"), QVariantMap{{"id", moved}});
        QVERIFY(w.form->SaveBtnClick());
        QCOMPARE(f.db().scalar(QStringLiteral("select DeptLvCode from S_CZRYB where Id = :id"), QVariantMap{{"id", id}}).toString(),
                 QStringLiteral("7777"));
        QCOMPARE(w.operators().value(QStringLiteral("DeptName")).toString(), movedName);

        w.operators().edit();
        w.operators().setValue(QStringLiteral("DeptLvCode"), goneCode);
        w.operators().post();
        other->execute(QStringLiteral("delete from H_Depart where Id=:id"), QVariantMap{{"id", gone}});
        QVERIFY(!w.form->SaveBtnClick());
        QCOMPARE(f.ui.prompter.texts(), QStringList{QStringLiteral("保存失败！\n部门“%1”已被删除。").arg(goneName)});
        QVERIFY(w.pending());
    }

    // The shut-down asks every child, then closes them: "No" is asked for once, until the next
    // change.
    void shutDownAsksOnce()
    {
        AppFixture f(AppFixture::withDemoData(false));
        QMdiArea area;
        area.show();
        WindowRegistry windows;
        TCZRYGLForm *form = OpenCZRYGLForm(windows, &area);
        QVERIFY(form);
        setCell(form->CZQXDBGridEh, 0, QStringLiteral("CZQX"), 0);

        f.ui.prompter.answer({Prompter::Answer::No, Prompter::Answer::No});
        QVERIFY(WindowRegistry::mayCloseChildren(&area));
        // The exit question was answered no: the window stays, and a new change asks again.
        setCell(form->CZQXDBGridEh, 1, QStringLiteral("CZQX"), 0);
        QVERIFY(WindowRegistry::mayCloseChildren(&area));
        QVERIFY(WindowRegistry::closeChildren(&area));
        QCOMPARE(f.ui.prompter.texts(), (QStringList{kSaveQuestion, kSaveQuestion}));
        QCOMPARE(f.count(QStringLiteral("S_CZRYFunction where CZQX = 0")), 0);
        QTRY_COMPARE(area.subWindowList().size(), 0);
        QVERIFY(f.ui.errors().isEmpty());
    }

    // 增加 with a code and name typed, then 返回 and 否: the database is as it was.
    void addThenCloseWithNo()
    {
        AppFixture f(AppFixture::withDemoData(false));
        const QMap<QString, QStringList> before = dumpAll(f.db());
        Window w;
        w.form->show();
        w.add(QStringLiteral("wu"), QStringLiteral("吴六"));
        f.ui.prompter.answer(Prompter::Answer::No);
        w.form->CloseBtn->trigger();
        QCOMPARE(f.ui.prompter.texts(), QStringList{kSaveQuestion});
        QVERIFY(!w.form->isVisible());
        QCOMPARE(dumpAll(f.db()), before);
        QVERIFY(f.ui.errors().isEmpty());
    }

    // Restored from maximised, the window keeps every column of both grids readable.
    void restoredWindowShowsEveryColumn()
    {
        AppFixture f(AppFixture::withDemoData(false));
        QMdiArea area;
        area.resize(1200, 800);
        area.show();
        WindowRegistry windows;
        TCZRYGLForm *form = OpenCZRYGLForm(windows, &area);
        QVERIFY(form);
        form->parentWidget()->showNormal();
        // The operator drags it as small as it goes.
        form->parentWidget()->resize(100, 100);
        QCoreApplication::processEvents();
        for (DataGrid *grid : {form->CZRYDBGridEh, form->CZQXDBGridEh}) {
            QVERIFY2(grid->viewport()->width() >= grid->horizontalHeader()->length(), qPrintable(grid->objectName()));
            QVERIFY(grid->viewport()->height() >= 3 * grid->rowHeight(0));
        }
    }

    // The menu's opener: one maximised child, brought forward on the second call.
    void openerKeepsOneChild()
    {
        AppFixture f(AppFixture::withDemoData(false));
        QMdiArea area;
        area.resize(900, 600);
        area.show();
        WindowRegistry windows;
        TCZRYGLForm *first = OpenCZRYGLForm(windows, &area);
        QVERIFY(first);
        QVERIFY(first->parentWidget()->isMaximized());
        QCOMPARE(OpenCZRYGLForm(windows, &area), first);
        QCOMPARE(area.subWindowList().size(), 1);

        QPointer<TCZRYGLForm> gone(first);
        first->CloseBtn->trigger();
        QTRY_VERIFY(gone.isNull());
        QTRY_COMPARE(area.subWindowList().size(), 0);
        TCZRYGLForm *second = OpenCZRYGLForm(windows, &area);
        QVERIFY(second);
        QCOMPARE(area.subWindowList().size(), 1);

        // Lists that cannot be read: the error is shown and nothing opens.
        second->close();
        f.db().execute(QStringLiteral("alter table S_CZRYB rename to S_CZRYB_away"));
        QTRY_COMPARE(area.subWindowList().size(), 0);
        QCOMPARE(OpenCZRYGLForm(windows, &area), nullptr);
        QCOMPARE(area.subWindowList().size(), 0);
        QCOMPARE(f.ui.prompter.shown().size(), 1);
        QCOMPARE(f.ui.prompter.last().message.icon, Prompter::Icon::Stop);
    }
};

QTEST_MAIN(TestCZRYGLForm)
#include "tst_czrygl_form.moc"
