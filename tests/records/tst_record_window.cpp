#include "app_context.h"
#include "batch_modif_form.h"
#include "data_grid.h"
#include "data_set.h"
#include "dataset_helpers.h"
#include "dept_edit_form.h"
#include "from_excel_form.h"
#include "grid_export.h"
#include "grid_title_sort.h"
#include "grid_date_edit.h"
#include "program_globals.h"
#include "quendrel_main_form.h"
#include "record_window.h"
#include "report_objects.h"
#include "schema.h"
#include "scripted_ui.h"
#include "test_db.h"
#include "ui_services.h"

#include <QAction>
#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScopeGuard>
#include <QSqlQuery>
#include <QTimer>
#include <QToolBar>
#include <QtTest>

#include <memory>
#include <utility>

using Answer = Prompter::Answer;

namespace {

const QString kSaveQuestion = QStringLiteral("数据已经修改，需要保存吗？");
const QString kSaveFailed = QStringLiteral("数据存储失败！");
const QString kConflictQuestion = QStringLiteral("放弃对这些记录的修改，改用数据库中现在的内容吗？\n其余的修改仍然保留，可以再次保存。");

QString conflictMessage(const QStringList &names)
{
    return (QStringList{kSaveFailed, QStringLiteral("下列记录已被其他操作员修改或删除：")} + names).join(QLatin1Char('\n'));
}
const QString kStaffA = QStringLiteral("20240101000000000001");
const QString kStaffB = QStringLiteral("20240101000000000002");
const QString kDeptX = QStringLiteral("20240101000000000011");
const QString kDeptY = QStringLiteral("20240101000000000012");

// Two departments, two staff members, the clock at 15 March 2024 (so the window opens on
// 1 February to 15 March) and the record templates in the program folder's Reports.
struct Fixture {
    TestDb t;
    ScriptedUi ui;

    Fixture()
    {
        CreateOptions o;
        o.demoData = false;
        CreateDatabaseContent(t.db(), o);
        t.db().close();
        AppContext::instance().setDatabase(t.openSecond());
        ResetProgramGlobals();
        SqlServerMode = TestDb::serverRequested();
        OrgName = QStringLiteral("测试单位");
        ui.clock.setToday(QDate(2024, 3, 15));
        for (const auto &[id, lv, name] : {std::tuple{kDeptX, "0001", "财务部"}, std::tuple{kDeptY, "0002", "人事部"}})
            db().execute(QStringLiteral("insert into H_Depart (Id, LvCode, PLvCode, Code, Name) values (:id, :lv, '00', :lv, :name)"),
                         {{"id", id}, {"lv", QString::fromLatin1(lv)}, {"name", QString::fromUtf8(name)}});
        for (const auto &[id, code, name, dept, lv] :
             {std::tuple{kStaffA, "A01", "张三", kDeptX, "0001"}, std::tuple{kStaffB, "B02", "李四", kDeptX, "0001"}})
            db().execute(QStringLiteral("insert into H_Staffer (Id, Code, Name, Sex, CSRQ, IdCard, ZZXL, DeptId, DeptLvCode) "
                                        "values (:id, :code, :name, '男', :csrq, '110101199001011234', '大学', :dept, :lv)"),
                         {{"id", id}, {"code", QString::fromLatin1(code)}, {"name", QString::fromUtf8(name)},
                          {"csrq", QDate(1990, 1, 1)}, {"dept", dept}, {"lv", QString::fromLatin1(lv)}});
        QDir().mkpath(t.programDir() + QStringLiteral("/Reports"));
        for (const QString &file : QDir(QStringLiteral(QUENDREL_REPORTS_DIR)).entryList({QStringLiteral("*.rls")}))
            QFile::copy(QStringLiteral(QUENDREL_REPORTS_DIR "/") + file, t.programDir() + QStringLiteral("/Reports/") + file);
    }
    ~Fixture() { AppContext::instance().setDatabase(nullptr); }

    Database &db() { return AppDb(); }
    int count(const QString &table) { return db().scalar(QStringLiteral("select count(*) from ") + table).toInt(); }

    // A record of a staff member on a key date, with one text field set; returns its Id.
    int addRecord(const RecordKind &kind, const QDate &day, const QString &staffer, const QString &field = {},
                  const QString &text = {})
    {
        QString columns = QStringLiteral("StafferId, ") + kind.keyDate;
        QString values = QStringLiteral(":staffer, :day");
        QVariantMap params{{"staffer", staffer}, {"day", day}};
        if (!field.isEmpty()) {
            columns += QStringLiteral(", ") + field;
            values += QStringLiteral(", :text");
            params.insert(QStringLiteral("text"), text);
        }
        db().execute(QStringLiteral("insert into %1 (%2) values (%3)").arg(kind.table, columns, values), params);
        return db().scalar(QStringLiteral("select max(Id) from ") + kind.table).toInt();
    }
};

const RecordKind &kindOf(const QString &className)
{
    for (const RecordKind *k : {&kTraining, &kAssessments, &kRewards, &kTitles, &kExaminations, &kContracts, &kTransfers})
        if (k->className == className)
            return *k;
    qFatal("unknown kind");
}

// The texts a grid column shows, top to bottom.
QStringList shown(RecordWindow &w, const QString &field)
{
    QStringList out;
    const int column = w.Grid->columnByField(field)->index();
    for (int row = 0; row < w.Grid->model()->rowCount(); ++row)
        out << w.Grid->cellText(row, column);
    return out;
}

// The staff number column of a kind.
QString codeField(const RecordKind &kind)
{
    return kind.variant == RecordVariant::Transfers ? QStringLiteral("StafferCode") : QStringLiteral("zybh");
}

// Every text on the built pages, in order.
QStringList pageTexts(const ReportDocument &doc)
{
    QStringList out;
    for (const ReportPage &page : doc.pages)
        for (const ReportPrimitive &p : page.primitives)
            if (!p.text().isEmpty())
                out << p.text();
    return out;
}

void addKinds()
{
    QTest::addColumn<QString>("className");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("label");       // the toolbar text after the dates
    QTest::addColumn<QString>("firstTitle");  // the grid's first column title
    QTest::addColumn<QString>("textField");   // a text field the panel edits
    QTest::addColumn<QString>("exportName");  // the export file name proposed on 15 March 2024
    QTest::newRow("training") << "TZYPXGLForm" << "职员培训管理" << " 的培训记录 " << "培训名称" << "PXMC" << "培训记录20240315";
    QTest::newRow("assessments") << "TZYKHGLForm" << "考核管理" << " 的考核记录 " << "考核日期" << "KHR" << "考核记录20240315";
    QTest::newRow("rewards") << "TZYJCGLForm" << "奖惩管理" << " 的奖惩记录 " << "奖惩分类" << "BZRY" << "奖惩记录20240315";
    QTest::newRow("titles") << "TZCPDGLForm" << "职称评定管理" << " 的职称评定记录 " << "职称" << "SPZW"
                            << "职称评定记录20240315";
    QTest::newRow("examinations") << "TZYTJGLForm" << "职员体检管理" << " 的体检记录 " << "职员编号" << "Tjyy"
                                  << "体检记录20240315";
    QTest::newRow("contracts") << "TRSHTGLForm" << "人事合同管理" << " 的" << "序号" << "HTBH" << "合同记录20240315";
    QTest::newRow("transfers") << "TZYDDGLForm" << "职员调动管理" << " 的调动记录 " << "调动日期" << "DQZW" << "调动记录20240315";
}

} // namespace

class TestRecordWindow : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() { QUENDREL_REQUIRE_DB(); }

    // The range runs from the first day of the previous month to today, both days included.
    void loadsTheDefaultRange_data() { addKinds(); }
    void loadsTheDefaultRange()
    {
        QFETCH(QString, className);
        QFETCH(QString, caption);
        QFETCH(QString, label);
        QFETCH(QString, firstTitle);
        QFETCH(QString, textField);
        Fixture f;
        const RecordKind &kind = kindOf(className);
        f.addRecord(kind, QDate(2024, 1, 31), kStaffA, textField, QStringLiteral("before"));
        f.addRecord(kind, QDate(2024, 2, 1), kStaffA, textField, QStringLiteral("first"));
        f.addRecord(kind, QDate(2024, 3, 15), kStaffB, textField, QStringLiteral("last"));
        f.addRecord(kind, QDate(2024, 3, 16), kStaffB, textField, QStringLiteral("after"));

        RecordWindow w(kind);
        QVERIFY(w.isOpened());
        QCOMPARE(w.windowTitle(), caption);
        QCOMPARE(w.minDateEdit->text(), QStringLiteral("2024-02-01"));
        QCOMPARE(w.maxDateEdit->text(), QStringLiteral("2024-03-15"));
        QStringList labels;
        for (QLabel *l : w.ToolBar->findChildren<QLabel *>())
            labels << l->text();
        QVERIFY2(labels.contains(label), qPrintable(labels.join(QLatin1Char('|'))));
        QCOMPARE(w.Grid->column(0).caption(), firstTitle);
        QCOMPARE(shown(w, textField), (QStringList{"first", "last"}));
        QCOMPARE(shown(w, codeField(kind)), (QStringList{"A01", "B02"}));
        QVERIFY(w.editor(textField)->isEnabled());

        // A range with nothing in it switches the editors off.
        w.minDateEdit->setText(QStringLiteral("2023-01-01"));
        w.maxDateEdit->setText(QStringLiteral("2023-12-31"));
        w.RefreshBtnClick();
        QCOMPARE(w.Grid->model()->rowCount(), 0);
        QVERIFY(!w.editor(textField)->isEnabled());
        QVERIFY(f.ui.prompter.shown().isEmpty());

        // A box that holds no date reloads nothing.
        w.minDateEdit->setText(QStringLiteral("2024-02-30"));
        w.RefreshBtnClick();
        QCOMPARE(f.ui.prompter.texts(), QStringList{QStringLiteral("起始日期格式错误")});
    }

    // Each window opens from its menu item once the operator has the right, maximised; a second
    // choice brings the same window forward.
    void opensFromItsMenuItem_data()
    {
        QTest::addColumn<QString>("menuItem");
        QTest::addColumn<QString>("className");
        QTest::newRow("contracts") << "m_zyhtgl" << "TRSHTGLForm";
        QTest::newRow("training") << "m_zypxgl" << "TZYPXGLForm";
        QTest::newRow("assessments") << "m_zykhgl" << "TZYKHGLForm";
        QTest::newRow("rewards") << "m_zyjcgl" << "TZYJCGLForm";
        QTest::newRow("titles") << "m_zcpdgl" << "TZCPDGLForm";
        QTest::newRow("transfers") << "m_zyddgl" << "TZYDDGLForm";
        QTest::newRow("examinations") << "m_Zytjgl" << "TZYTJGLForm";
    }
    void opensFromItsMenuItem()
    {
        QFETCH(QString, menuItem);
        QFETCH(QString, className);
        Fixture f;
        TQuendrelMainForm main;
        OperatorId = QStringLiteral("20010100000000000001");
        OperatorCode = QStringLiteral("Admin");
        main.ApplyOperatorRights(OperatorId);
        main.action(menuItem)->trigger();
        main.action(menuItem)->trigger();
        const QList<QMdiSubWindow *> children = main.mdiArea()->subWindowList();
        QCOMPARE(children.size(), 1);
        QCOMPARE(QString::fromLatin1(children.first()->widget()->metaObject()->className()), className);
        QVERIFY(children.first()->isMaximized());
        QVERIFY(f.ui.errors().isEmpty());
    }

    // 增加, a staff number typed, a field edited, 删除 and 保存 reach the table; nothing before.
    void addEditDeleteSave_data() { addKinds(); }
    void addEditDeleteSave()
    {
        QFETCH(QString, className);
        QFETCH(QString, textField);
        Fixture f;
        const RecordKind &kind = kindOf(className);
        const int kept = f.addRecord(kind, QDate(2024, 2, 10), kStaffA, textField, QStringLiteral("old"));
        const int gone = f.addRecord(kind, QDate(2024, 2, 20), kStaffA, textField, QStringLiteral("gone"));

        RecordWindow w(kind);
        w.AppendBtn->trigger();
        QCOMPARE(w.RecordQuery->value(kind.keyDate).toDate(), QDate(2024, 3, 15));
        w.StaffCodeEntered(QStringLiteral(" B02 "));
        QCOMPARE(shown(w, codeField(kind)).last(), QStringLiteral("B02"));
        auto *edit = qobject_cast<QLineEdit *>(w.editor(textField));
        QVERIFY(edit);
        edit->setText(QStringLiteral("new"));
        edit->setModified(true);
        Q_EMIT edit->editingFinished();
        QCOMPARE(w.RecordQuery->value(textField).toString(), QStringLiteral("new"));
        // A day picked from the calendar of the key date's box.
        auto *keyBox = qobject_cast<GridDateEdit *>(w.editor(kind.keyDate));
        QVERIFY(keyBox && !keyBox->actions().isEmpty());
        keyBox->actions().constFirst()->trigger();
        auto *calendar = keyBox->findChild<QCalendarWidget *>();
        QVERIFY(calendar && calendar->isVisible());
        Q_EMIT calendar->clicked(QDate(2024, 3, 14));
        QVERIFY(!calendar->isVisible());
        QCOMPARE(w.RecordQuery->value(kind.keyDate).toDate(), QDate(2024, 3, 14));

        QVERIFY(w.RecordQuery->locate(QStringLiteral("Id"), gone));
        w.Delbtn->trigger();
        QCOMPARE(f.count(kind.table), 2);   // nothing is written before 保存

        QVERIFY(w.RecordQuery->locate(QStringLiteral("Id"), kept));
        w.RecordQuery->edit();
        w.RecordQuery->setValue(textField, QStringLiteral("changed"));
        w.RecordQuery->post();

        // The filter row hides the changed record: it is saved all the same, and stays hidden.
        w.Grid->setFilterRowVisible(true);
        w.Grid->setFilterCellText(w.Grid->columnByField(textField)->index(), QStringLiteral("new"));
        QCOMPARE(w.Grid->model()->rowCount(), 1);
        // What is typed into an editor not left yet goes with 保存 (the toolbar takes no focus).
        qobject_cast<QLineEdit *>(w.editor(textField))->setText(QStringLiteral("new2"));
        QVERIFY(w.SaveBtnClick());
        QCOMPARE(shown(w, textField), QStringList{QStringLiteral("new2")});
        QVERIFY(!w.hasPendingUpdates());
        QSqlQuery q = f.db().exec(QStringLiteral("select %1, StafferId, %2 from %3 order by Id")
                                      .arg(textField, kind.keyDate, kind.table));
        QStringList rows;
        while (q.next())
            rows << q.value(0).toString() + QLatin1Char('|') + q.value(1).toString() + QLatin1Char('|')
                        + q.value(2).toDate().toString(Qt::ISODate);
        QCOMPARE(rows, (QStringList{"changed|" + kStaffA + "|2024-02-10", "new2|" + kStaffB + "|2024-03-14"}));

        // A number nobody has empties the staff member.
        w.StaffCodeEntered(QStringLiteral("A01' or '1'='1"));
        QCOMPARE(w.RecordQuery->value(QStringLiteral("StafferId")).toString(), QString());
    }

    // A save that fails keeps every change pending; after Yes to the save question neither a
    // refresh nor the close goes on.
    void failedSaveKeepsEverything_data() { addKinds(); }
    void failedSaveKeepsEverything()
    {
        QFETCH(QString, className);
        QFETCH(QString, textField);
        Fixture f;
        const RecordKind &kind = kindOf(className);
        const int gone = f.addRecord(kind, QDate(2024, 2, 20), kStaffA, textField, QStringLiteral("gone"));
        const int other = f.addRecord(kind, QDate(2024, 2, 21), kStaffA, textField, QStringLiteral("other"));

        RecordWindow w(kind);
        w.AppendBtn->trigger();
        w.StaffCodeEntered(QStringLiteral("A01"));
        QVERIFY(w.RecordQuery->locate(QStringLiteral("Id"), other));
        w.RecordQuery->edit();
        w.RecordQuery->setValue(textField, QStringLiteral("edited"));
        w.RecordQuery->post();
        QVERIFY(w.RecordQuery->locate(QStringLiteral("Id"), gone));
        w.Delbtn->trigger();
        // Somebody else removes the row meanwhile: the delete touches nothing and fails the save.
        f.db().execute(QStringLiteral("delete from %1 where Id=:id").arg(kind.table), QVariantMap{{"id", gone}});

        f.ui.prompter.answer(Answer::No);
        QVERIFY(!w.SaveBtnClick());
        const QString failed = conflictMessage({QStringLiteral("A01 张三 2024-02-20") + (className == "TRSHTGLForm" ? QStringLiteral(" gone") : QString())});
        QCOMPARE(f.ui.prompter.texts(), (QStringList{failed, kConflictQuestion}));
        QCOMPARE(w.RecordQuery->pendingCount(), 3);
        QCOMPARE(f.count(kind.table), 1);

        f.ui.prompter.clear();
        f.ui.prompter.answer({Answer::Yes, Answer::No});
        w.RefreshBtnClick();
        QCOMPARE(f.ui.prompter.texts(), (QStringList{kSaveQuestion, failed, kConflictQuestion}));
        QCOMPARE(w.RecordQuery->pendingCount(), 3);
        QCOMPARE(w.Grid->model()->rowCount(), 2);

        f.ui.prompter.answer({Answer::Yes, Answer::No});
        QVERIFY(!w.mayClose());
        QCOMPARE(w.RecordQuery->pendingCount(), 3);

        // No discards and reloads what the database holds.
        f.ui.prompter.answer(Answer::No);
        w.RefreshBtnClick();
        QVERIFY(!w.hasPendingUpdates());
        QCOMPARE(shown(w, textField), QStringList{QStringLiteral("other")});
        QVERIFY(f.ui.errors().isEmpty());
    }

    // Another clerk deleted the staff member a record is written for: the save is refused,
    // naming him as the window knows him, and none of it is stored.
    void recordOfAStafferDeletedMeanwhileIsRefused_data() { addKinds(); }
    void recordOfAStafferDeletedMeanwhileIsRefused()
    {
        QFETCH(QString, className);
        QFETCH(QString, textField);
        Fixture f;
        const RecordKind &kind = kindOf(className);
        const int kept = f.addRecord(kind, QDate(2024, 2, 21), kStaffA, textField, QStringLiteral("kept"));
        RecordWindow w(kind);
        QVERIFY(w.RecordQuery->locate(QStringLiteral("Id"), kept));
        w.RecordQuery->edit();
        w.RecordQuery->setValue(textField, QStringLiteral("edited"));
        w.RecordQuery->post();
        w.AppendBtn->trigger();
        w.StaffCodeEntered(QStringLiteral("B02"));
        std::unique_ptr<Database> other = f.t.openSecond();
        other->execute(QStringLiteral("delete from H_Staffer where Id=:id"), QVariantMap{{"id", kStaffB}});

        QVERIFY(!w.SaveBtnClick());
        QCOMPARE(f.ui.prompter.texts(),
                 QStringList{kSaveFailed + QStringLiteral("\n职员“B02 李四”已被删除，不能保存他的记录。")});
        QCOMPARE(f.count(kind.table), 1);
        QCOMPARE(f.db().scalar(QStringLiteral("select %1 from %2").arg(textField, kind.table)).toString(), QStringLiteral("kept"));
        QCOMPARE(w.RecordQuery->pendingCount(), 2);
        // Given to a staff member who exists, it goes in.
        w.StaffCodeEntered(QStringLiteral("A01"));
        QVERIFY(w.SaveBtnClick());
        QCOMPARE(f.count(kind.table), 2);
    }

    // A record whose staff member is gone belongs to no department: an operator whose scope
    // leaves out a department does not see it; one over every department does.
    void recordOfNobodyHiddenFromARestrictedScope_data() { addKinds(); }
    void recordOfNobodyHiddenFromARestrictedScope()
    {
        QFETCH(QString, className);
        QFETCH(QString, textField);
        Fixture f;
        const RecordKind &kind = kindOf(className);
        f.addRecord(kind, QDate(2024, 2, 20), kStaffA, textField, QStringLiteral("his"));
        f.addRecord(kind, QDate(2024, 2, 21), QStringLiteral("20230101000000000099"), textField, QStringLiteral("nobody's"));
        OperatorDeptLvCode = QStringLiteral("0001");
        {
            RecordWindow w(kind);
            QCOMPARE(shown(w, textField), QStringList{QStringLiteral("his")});
        }
        OperatorDeptLvCode = QStringLiteral("00");
        RecordWindow w(kind);
        QCOMPARE(shown(w, textField), (QStringList{QStringLiteral("his"), QStringLiteral("nobody's")}));
    }

    // The staff member moved and the transfer's department get the code the department has now,
    // whatever another clerk re-coded since the window read it; a department deleted meanwhile
    // refuses the save, naming it.
    void transferTakesTheStoredDepartmentCode()
    {
        Fixture f;
        const QString deptZ = QStringLiteral("20240101000000000013");
        f.db().execute(QStringLiteral("insert into H_Depart (Id, LvCode, PLvCode, Code, Name) values (:id, '0004', '00', '0004', '行政部')"),
                       QVariantMap{{"id", deptZ}});
        TZYDDGLForm w;
        w.AppendBtn->trigger();
        w.StaffCodeEntered(QStringLiteral("A01"));
        w.AssignDeptAfter(kDeptY, QStringLiteral("0002"));   // 人事部, as the window read it
        std::unique_ptr<Database> other = f.t.openSecond();
        other->execute(QStringLiteral("update H_Depart set LvCode='0003', Code='0003' where Id=:id"), QVariantMap{{"id", kDeptY}});
        QVERIFY(w.SaveBtnClick());
        QCOMPARE(f.db().scalar(QStringLiteral("select DeptLvCode from H_Staffer where Id=:id"), QVariantMap{{"id", kStaffA}}).toString(),
                 QStringLiteral("0003"));
        QCOMPARE(f.db().scalar(QStringLiteral("select DHBM from H_DDJL")).toString(), QStringLiteral("0003"));
        QCOMPARE(w.RecordQuery->value(QStringLiteral("DHBMName")).toString(), QStringLiteral("人事部"));
        QVERIFY(!w.hasPendingUpdates());

        w.AppendBtn->trigger();
        w.StaffCodeEntered(QStringLiteral("B02"));
        w.AssignDeptAfter(deptZ, QStringLiteral("0004"));
        other->execute(QStringLiteral("delete from H_Depart where Id=:id"), QVariantMap{{"id", deptZ}});
        QVERIFY(!w.SaveBtnClick());
        QCOMPARE(f.ui.prompter.texts(), QStringList{kSaveFailed + QStringLiteral("\n部门“行政部”已被删除。")});
        QCOMPARE(f.db().scalar(QStringLiteral("select DeptId from H_Staffer where Id=:id"), QVariantMap{{"id", kStaffB}}).toString(), kDeptX);
        QCOMPARE(f.count(QStringLiteral("H_DDJL")), 1);
        QVERIFY(w.hasPendingUpdates());
    }

    // Another operator changed one of the records meanwhile, on a connection of his own: the
    // message names it as the list shows it; taking its stored version keeps the other edit,
    // which the next 保存 stores.
    void conflictIsNamedAndItsStoredVersionTaken_data()
    {
        QTest::addColumn<QString>("className");
        QTest::addColumn<QString>("textField");
        QTest::addColumn<QString>("named");
        QTest::newRow("training") << "TZYPXGLForm" << "PXMC" << "A01 张三 2024-02-10";
        QTest::newRow("assessments") << "TZYKHGLForm" << "KHR" << "A01 张三 2024-02-10";
        QTest::newRow("rewards") << "TZYJCGLForm" << "BZRY" << "A01 张三 2024-02-10";
        QTest::newRow("titles") << "TZCPDGLForm" << "SPZW" << "A01 张三 2024-02-10";
        QTest::newRow("examinations") << "TZYTJGLForm" << "Tjyy" << "A01 张三 2024-02-10";
        QTest::newRow("contracts") << "TRSHTGLForm" << "HTBH" << "A01 张三 2024-02-10 mine";
        QTest::newRow("transfers") << "TZYDDGLForm" << "DQZW" << "A01 张三 2024-02-10";
    }
    void conflictIsNamedAndItsStoredVersionTaken()
    {
        QFETCH(QString, className);
        QFETCH(QString, textField);
        QFETCH(QString, named);
        Fixture f;
        const RecordKind &kind = kindOf(className);
        const int changed = f.addRecord(kind, QDate(2024, 2, 10), kStaffA, textField, QStringLiteral("old"));
        const int other = f.addRecord(kind, QDate(2024, 2, 11), kStaffB, textField, QStringLiteral("old"));
        RecordWindow w(kind);
        std::unique_ptr<Database> theirs = f.t.openSecond();
        theirs->execute(QStringLiteral("update %1 set %2='theirs' where Id=:id").arg(kind.table, textField),
                        QVariantMap{{"id", changed}});
        for (const int id : {changed, other}) {
            QVERIFY(w.RecordQuery->locate(QStringLiteral("Id"), id));
            w.RecordQuery->edit();
            w.RecordQuery->setValue(textField, QStringLiteral("mine"));
            w.RecordQuery->post();
        }

        f.ui.prompter.answer(Answer::Yes);
        QVERIFY(!w.SaveBtnClick());
        QCOMPARE(f.ui.prompter.texts(), (QStringList{conflictMessage({named}), kConflictQuestion}));
        QCOMPARE(f.db().scalar(QStringLiteral("select count(*) from %1 where %2='mine'").arg(kind.table, textField)).toInt(), 0);
        QCOMPARE(w.RecordQuery->pendingCount(), 1);
        QVERIFY(w.RecordQuery->locate(QStringLiteral("Id"), changed));
        QCOMPARE(shown(w, textField).at(w.RecordQuery->recNo() - 1), QStringLiteral("theirs"));
        QCOMPARE(w.RecordQuery->rowStatus(w.RecordQuery->bookmark()), DataSet::RowStatus::Unchanged);

        QVERIFY(w.SaveBtnClick());
        QSqlQuery q = f.db().exec(QStringLiteral("select %1 from %2 order by Id").arg(textField, kind.table));
        QStringList stored;
        while (q.next())
            stored << q.value(0).toString();
        QCOMPARE(stored, (QStringList{"theirs", "mine"}));
        QVERIFY(!w.hasPendingUpdates());
        QVERIFY(f.ui.errors().isEmpty());
    }

    // Within one program: 组织机构管理 moves 人事部 under 财务部 and saves; the open transfer
    // window takes the new code for its pending transfer and the staff member it moves.
    void transferFollowsTheDepartmentWindowSave()
    {
        Fixture f;
        TZYDDGLForm w;
        w.AppendBtn->trigger();
        w.StaffCodeEntered(QStringLiteral("A01"));
        w.AssignDeptAfter(kDeptY, QStringLiteral("0002"));
        TDeptEditForm depts;
        QVERIFY(depts.DeptADOQuery->locate(QStringLiteral("Id"), kDeptY));
        const int dragged = depts.DeptADOQuery->bookmark();
        QVERIFY(depts.DeptADOQuery->locate(QStringLiteral("Id"), kDeptX));
        QVERIFY(depts.DeptdxDBTreeViewDragDropTreeNode(dragged, depts.DeptADOQuery->bookmark()));
        QVERIFY(depts.SaveBtnClick());
        QCOMPARE(f.db().scalar(QStringLiteral("select LvCode from H_Depart where Id=:id"), QVariantMap{{"id", kDeptY}}).toString(),
                 QStringLiteral("000101"));
        QCOMPARE(w.RecordQuery->value(QStringLiteral("DHBM")).toString(), QStringLiteral("000101"));
        QCOMPARE(w.RecordQuery->value(QStringLiteral("DHBMName")).toString(), QStringLiteral("人事部"));
        QCOMPARE(w.StafferADOQuery->lookup(QStringLiteral("id"), kStaffA, QStringLiteral("DeptLvCode")).toString(),
                 QStringLiteral("000101"));
        QVERIFY(w.SaveBtnClick());
        QCOMPARE(f.db().scalar(QStringLiteral("select DHBM from H_DDJL")).toString(), QStringLiteral("000101"));
        QCOMPARE(f.db().scalar(QStringLiteral("select DeptId from H_Staffer where Id=:id"), QVariantMap{{"id", kStaffA}}).toString(), kDeptY);
        QVERIFY(f.ui.prompter.shown().isEmpty());
    }

    // A value the field refuses (here too long for it) is told once and stays in its editor to be
    // corrected; 保存 and the other commands wait for it, and nothing is written meanwhile.
    void refusedValueStaysForCorrection_data() { addKinds(); }
    void refusedValueStaysForCorrection()
    {
        QFETCH(QString, className);
        QFETCH(QString, textField);
        Fixture f;
        const RecordKind &kind = kindOf(className);
        RecordWindow w(kind);
        w.AppendBtn->trigger();
        w.StaffCodeEntered(QStringLiteral("B02"));
        auto *edit = qobject_cast<QLineEdit *>(w.editor(textField));
        QVERIFY(edit);
        const QString tooLong(300, QLatin1Char('x'));
        edit->setText(tooLong);
        QVERIFY(!w.SaveBtnClick());
        QCOMPARE(f.ui.prompter.texts().size(), 1);
        QVERIFY(f.ui.prompter.texts().first().startsWith(QStringLiteral("字段“")));
        QCOMPARE(edit->text(), tooLong);
        QCOMPARE(f.count(kind.table), 0);
        QVERIFY(w.hasPendingUpdates());

        w.AppendBtn->trigger();
        QCOMPARE(w.RecordQuery->count(), 1);
        QCOMPARE(edit->text(), tooLong);

        // The message shows with the refused text in its box; the box takes the focus from the
        // editor, which then finishes its editing: that tells nothing more.
        struct FocusTakingPrompter : ScriptedPrompter {
            QLineEdit *edit = nullptr;
            QString textThen;
            Answer present(const Message &message) override
            {
                if (QLineEdit *leaving = std::exchange(edit, nullptr)) {
                    textThen = leaving->text();
                    Q_EMIT leaving->editingFinished();
                }
                return ScriptedPrompter::present(message);
            }
        } focusTaking;
        focusTaking.edit = edit;
        UiServices::setPrompter(&focusTaking);
        const bool saved = w.SaveBtnClick();
        UiServices::setPrompter(&f.ui.prompter);
        QVERIFY(!saved);
        QCOMPARE(focusTaking.texts().size(), 1);
        QCOMPARE(focusTaking.textThen, tooLong);
        QCOMPARE(edit->text(), tooLong);

        edit->setText(QStringLiteral("fixed"));
        QVERIFY(w.SaveBtnClick());
        QCOMPARE(f.ui.prompter.texts().size(), 2);
        QCOMPARE(f.db().scalar(QStringLiteral("select %1 from %2").arg(textField, kind.table)).toString(),
                 QStringLiteral("fixed"));
        QVERIFY(f.ui.errors().isEmpty());
    }

    // A step that follows the save question's Yes (刷新, 返回, the contract window's 导入) runs
    // only when the save went through. Another clerk's change to the same row fails the save:
    // the step does not run and every change of the window stays pending.
    void failedSaveStopsTheNextStep_data()
    {
        QTest::addColumn<QString>("className");
        QTest::addColumn<QString>("textField");
        QTest::addColumn<QString>("step");
        const QList<std::tuple<const char *, const char *, const char *>> kinds{
            {"training", "TZYPXGLForm", "PXMC"}, {"assessments", "TZYKHGLForm", "KHR"},
            {"rewards", "TZYJCGLForm", "BZRY"},  {"titles", "TZCPDGLForm", "SPZW"},
            {"examinations", "TZYTJGLForm", "Tjyy"}, {"contracts", "TRSHTGLForm", "HTBH"},
            {"transfers", "TZYDDGLForm", "DQZW"}};
        for (const auto &[row, className, field] : kinds) {
            for (const char *step : {"refresh", "close"})
                QTest::addRow("%s %s", row, step) << className << field << step;
        }
        QTest::addRow("contracts import") << "TRSHTGLForm" << "HTBH" << "import";
    }
    void failedSaveStopsTheNextStep()
    {
        QFETCH(QString, className);
        QFETCH(QString, textField);
        QFETCH(QString, step);
        Fixture f;
        const RecordKind &kind = kindOf(className);
        const int id = f.addRecord(kind, QDate(2024, 2, 20), kStaffA, textField, QStringLiteral("loaded"));
        int imports = 0;
        RecordWindow::importRunner() = [&imports](TFromExcelForm &) { ++imports; };
        const auto restore = qScopeGuard([] { RecordWindow::importRunner() = [](TFromExcelForm &form) { form.exec(); }; });

        RecordWindow w(kind);
        QVERIFY(w.RecordQuery->locate(QStringLiteral("Id"), id));
        w.RecordQuery->edit();
        w.RecordQuery->setValue(textField, QStringLiteral("mine"));
        w.RecordQuery->post();
        w.AppendBtn->trigger();
        w.StaffCodeEntered(QStringLiteral("B02"));
        {
            std::unique_ptr<Database> other = f.t.openSecond();
            other->execute(QStringLiteral("update %1 set %2='theirs' where Id=:id").arg(kind.table, textField),
                           QVariantMap{{"id", id}});
        }

        f.ui.prompter.answer({Answer::Yes, Answer::No});
        if (step == QLatin1String("refresh"))
            w.RefreshBtn->trigger();
        else if (step == QLatin1String("close"))
            QVERIFY(!w.close());
        else
            w.FromExcelBtn->trigger();
        const QString named = QStringLiteral("A01 张三 2024-02-20") + (className == "TRSHTGLForm" ? QStringLiteral(" mine") : QString());
        QCOMPARE(f.ui.prompter.texts(), (QStringList{kSaveQuestion, conflictMessage({named}), kConflictQuestion}));
        QCOMPARE(imports, 0);
        QCOMPARE(w.RecordQuery->pendingCount(), 2);
        QCOMPARE(shown(w, textField).first(), QStringLiteral("mine"));
        QCOMPARE(shown(w, codeField(kind)), (QStringList{"A01", "B02"}));
        QCOMPARE(f.count(kind.table), 1);
        QCOMPARE(f.db().scalar(QStringLiteral("select %1 from %2").arg(textField, kind.table)).toString(),
                 QStringLiteral("theirs"));
    }

    // 打印 lists the records of the last load under the range text of that load; 导出 writes
    // them to a workbook named after the kind.
    void printsAndExports_data() { addKinds(); }
    void printsAndExports()
    {
        QFETCH(QString, className);
        QFETCH(QString, textField);
        QFETCH(QString, exportName);
        Fixture f;
        const RecordKind &kind = kindOf(className);
        f.addRecord(kind, QDate(2024, 2, 10), kStaffA, textField, QStringLiteral("甲记录"));
        f.addRecord(kind, QDate(2024, 3, 1), kStaffB, textField, QStringLiteral("乙记录"));
        f.addRecord(kind, QDate(2024, 1, 1), kStaffB, textField, QStringLiteral("丙记录"));

        RecordWindow w(kind);
        w.minDateEdit->setText(QStringLiteral("2023-01-01"));   // typed, not applied
        w.PrepareGridReport(true);
        const QString prefix = kind.variant == RecordVariant::Contracts ? QStringLiteral("所有合同") : QString();
        QCOMPARE(QueryDateText, prefix + QStringLiteral("2024-02-01至2024-03-15"));
        Report &report = AppContext::instance().reports().MyRMGridReport;
        QVERIFY2(report.isLoaded(), qPrintable(report.loadError()));
        const ReportDocument doc = report.prepareReport();
        QCOMPARE(doc.pageCount(), 1);
        const QStringList texts = pageTexts(doc);
        const QString all = texts.join(QLatin1Char('\n'));
        QVERIFY2(all.contains(QStringLiteral("甲记录")) && all.contains(QStringLiteral("乙记录")), qPrintable(all));
        QVERIFY(!all.contains(QStringLiteral("丙记录")));
        QVERIFY2(all.contains(QueryDateText), qPrintable(all));
        QVERIFY(all.contains(QStringLiteral("测试单位")));
        QVERIFY2(all.contains(QStringLiteral("共 2 条")), qPrintable(all));
        QVERIFY2(all.contains(QStringLiteral("第 1 页")), qPrintable(all));
        QVERIFY(all.contains(QStringLiteral("张三")) && all.contains(QStringLiteral("李四")));

        const QString chosen = f.t.programDir() + QStringLiteral("/list");
        f.ui.fileDialogs.choose(chosen);
        w.ToExcelBtn->trigger();
        QCOMPARE(f.ui.fileDialogs.last().proposedName, exportName);
        QVERIFY(QFile::exists(chosen + QStringLiteral(".Xls")));
        QCOMPARE(f.ui.prompter.texts(), QStringList{QStringLiteral("导出成功！")});
    }

    // 有效合同: the end date after today; 失效合同: today or earlier; none: only under 所有合同.
    // The state applies at 刷新; expired rows are painted in the border colour; numbers follow
    // the order.
    void contractStatesAndColours()
    {
        Fixture f;
        const int tomorrow = f.addRecord(kContracts, QDate(2024, 2, 2), kStaffA, QStringLiteral("HTBH"), QStringLiteral("T"));
        const int today = f.addRecord(kContracts, QDate(2024, 2, 3), kStaffA, QStringLiteral("HTBH"), QStringLiteral("D"));
        f.addRecord(kContracts, QDate(2024, 2, 4), kStaffB, QStringLiteral("HTBH"), QStringLiteral("N"));
        f.db().execute(QStringLiteral("update H_HTGL set SXRQ=:d where Id=:id"), QVariantMap{{"d", QDate(2024, 3, 16)}, {"id", tomorrow}});
        f.db().execute(QStringLiteral("update H_HTGL set SXRQ=:d where Id=:id"), QVariantMap{{"d", QDate(2024, 3, 15)}, {"id", today}});

        TRSHTGLForm w;
        QCOMPARE(shown(w, QStringLiteral("HTBH")), (QStringList{"T", "D", "N"}));
        QCOMPARE(shown(w, QStringLiteral("Xh")), (QStringList{"1", "2", "3"}));
        QCOMPARE(w.Grid->rowColor(0), QColor());
        QCOMPARE(w.Grid->rowColor(1), RecordWindow::expiredColor());
        QCOMPARE(w.Grid->rowColor(2), QColor());
        QCOMPARE(shown(w, QStringLiteral("IdCard")).first(), QStringLiteral("110101199001011234"));
        QCOMPARE(shown(w, QStringLiteral("ZZXL")).first(), QStringLiteral("大学"));

        w.StateComboBox->setCurrentIndex(1);
        QCOMPARE(w.Grid->model()->rowCount(), 3);   // nothing until 刷新
        w.RefreshBtnClick();
        QCOMPARE(shown(w, QStringLiteral("HTBH")), QStringList{"T"});
        w.PrepareGridReport(true);
        QCOMPARE(QueryDateText, QStringLiteral("有效合同2024-02-01至2024-03-15"));
        w.StateComboBox->setCurrentIndex(2);
        w.RefreshBtnClick();
        QCOMPARE(shown(w, QStringLiteral("HTBH")), QStringList{"D"});

        // Numbers run over the new order; a lookup column sorts by the shown value.
        w.StateComboBox->setCurrentIndex(0);
        w.RefreshBtnClick();
        w.RecordQuery->setSort(QStringLiteral("HTBH DESC"));
        QCOMPARE(shown(w, QStringLiteral("HTBH")), (QStringList{"T", "N", "D"}));
        QCOMPARE(shown(w, QStringLiteral("Xh")), (QStringList{"1", "2", "3"}));
        // A staff column sorts by the name it shows (李 before 张), not by the staff member's key.
        w.RecordQuery->setSort(QString());
        GridTitleSort(w.Grid, w.Grid->columnByField(QStringLiteral("zyname")));
        QCOMPARE(shown(w, QStringLiteral("HTBH")), (QStringList{"N", "T", "D"}));
        QCOMPARE(w.Grid->columnByField(QStringLiteral("zyname"))->caption(), QStringLiteral("职员姓名△"));
        GridTitleSort(w.Grid, w.Grid->columnByField(QStringLiteral("zyname")));
        GridTitleSort(w.Grid, w.Grid->columnByField(QStringLiteral("zyname")));
        w.RecordQuery->setSort(QStringLiteral("HTBH DESC"));
        // An edited end date recolours its row.
        w.RecordQuery->first();
        w.RecordQuery->edit();
        w.RecordQuery->setValue(QStringLiteral("SXRQ"), QDate(2024, 1, 1));
        w.RecordQuery->post();
        QCOMPARE(w.Grid->rowColor(0), RecordWindow::expiredColor());
    }

    // 导入 asks about pending changes first (Cancel stops), runs the import dialog on contracts and
    // reloads after an import, asking again about what is still pending.
    void contractImport()
    {
        Fixture f;
        const int id = f.addRecord(kContracts, QDate(2024, 2, 2), kStaffA, QStringLiteral("HTBH"), QStringLiteral("HT1"));
        f.db().execute(QStringLiteral("update H_HTGL set SXRQ=:d, HTMC='劳动合同' where Id=:id"),
                       QVariantMap{{"d", QDate(2026, 2, 1)}, {"id", id}});
        TRSHTGLForm w;
        // The list with all its columns is the sheet layout the import reads by default.
        const QString book = f.t.programDir() + QStringLiteral("/contracts.xls");
        ExportGridToXls(w.Grid, book);
        f.db().execute(QStringLiteral("delete from H_HTGL"));

        int runs = 0;
        RecordWindow::importRunner() = [&](TFromExcelForm &form) {
            ++runs;
            QCOMPARE(form.windowTitle(), QStringLiteral("导入合同数据"));
            QCOMPARE(form.TableName, QStringLiteral("H_HTGL"));
            QVERIFY(form.LoadWorkbook(book));
            form.SaveDBBtnClick();
        };
        const auto restore = qScopeGuard([] { RecordWindow::importRunner() = [](TFromExcelForm &form) { form.exec(); }; });

        w.AppendBtn->trigger();
        f.ui.prompter.answer(Answer::Cancel);
        w.FromExcelBtn->trigger();
        QCOMPARE(runs, 0);
        f.ui.prompter.answer({Answer::No, Answer::No});
        w.FromExcelBtn->trigger();
        QCOMPARE(runs, 1);
        QCOMPARE(f.ui.prompter.texts(), (QStringList{kSaveQuestion, kSaveQuestion, kSaveQuestion}));
        QCOMPARE(f.count(QStringLiteral("H_HTGL")), 1);
        QCOMPARE(shown(w, QStringLiteral("HTBH")), QStringList{QStringLiteral("HT1")});
        QCOMPARE(shown(w, QStringLiteral("zyname")), QStringList{QStringLiteral("张三")});
        QCOMPARE(shown(w, QStringLiteral("SXRQ")), QStringList{QStringLiteral("2026-02-01")});
        QVERIFY(f.ui.errors().isEmpty());
    }

    // Choosing the department after the transfer moves the staff member in the staff cache;
    // 保存 stores the record and the move together.
    void transferMovesTheStaffMember()
    {
        Fixture f;
        TZYDDGLForm w;
        // Tab runs through the posts and the clerk before the two department choosers.
        const auto tabFrom = [](QWidget *widget) {
            do
                widget = widget->nextInFocusChain();
            while (!(widget->focusPolicy() & Qt::TabFocus));
            return widget;
        };
        QCOMPARE(tabFrom(w.editor(QStringLiteral("StafferCSRQ"))), w.editor(QStringLiteral("DQZW")));
        QCOMPARE(tabFrom(w.editor(QStringLiteral("JBRY"))), w.editor(QStringLiteral("DQBMName")));
        w.AppendBtn->trigger();
        QCOMPARE(w.RecordQuery->value(QStringLiteral("StafferCode")).toString(), QString());
        w.AssignDeptAfter(kDeptY, QStringLiteral("0002"));   // no staff member: nobody moves
        QVERIFY(!HasPendingUpdates(w.StafferADOQuery));
        w.StaffCodeEntered(QStringLiteral("A01"));
        QCOMPARE(w.RecordQuery->value(QStringLiteral("DQBM")).toString(), QStringLiteral("0001"));
        QCOMPARE(w.RecordQuery->value(QStringLiteral("DQBMName")).toString(), QStringLiteral("财务部"));
        w.AssignDeptAfter(kDeptY, QStringLiteral("0002"));
        QCOMPARE(w.RecordQuery->value(QStringLiteral("DHBMName")).toString(), QStringLiteral("人事部"));
        QCOMPARE(w.StafferADOQuery->pendingCount(), 1);
        // Its staff and department columns are calculated: a title click leaves order and title.
        GridTitleSort(w.Grid, w.Grid->columnByField(QStringLiteral("StafferName")));
        QCOMPARE(w.RecordQuery->sort(), QString());
        QCOMPARE(w.Grid->columnByField(QStringLiteral("StafferName"))->caption(), QStringLiteral("职员姓名"));

        // Another staff member for the record: the first one's move stays pending, nobody else moves.
        w.StaffCodeEntered(QStringLiteral("B02"));
        QCOMPARE(w.StafferADOQuery->pendingCount(), 1);
        QVERIFY(w.StafferADOQuery->locate(QStringLiteral("id"), kStaffA));
        QCOMPARE(w.StafferADOQuery->value(QStringLiteral("DeptLvCode")).toString(), QStringLiteral("0002"));
        w.StaffCodeEntered(QStringLiteral("A01"));

        // A failing save keeps both caches pending and stores neither.
        f.db().execute(QStringLiteral("update H_Staffer set DeptLvCode='0009' where Id=:id"), QVariantMap{{"id", kStaffA}});
        f.ui.prompter.answer(Answer::No);
        QVERIFY(!w.SaveBtnClick());
        QCOMPARE(f.ui.prompter.texts(), (QStringList{conflictMessage({QStringLiteral("A01 张三 职员档案")}), kConflictQuestion}));
        QCOMPARE(f.count(QStringLiteral("H_DDJL")), 0);
        QCOMPARE(w.RecordQuery->pendingCount(), 1);
        QCOMPARE(w.StafferADOQuery->pendingCount(), 1);

        f.db().execute(QStringLiteral("update H_Staffer set DeptLvCode='0001' where Id=:id"), QVariantMap{{"id", kStaffA}});
        QVERIFY(w.SaveBtnClick());
        QCOMPARE(f.db().scalar(QStringLiteral("select DeptId || '|' || DeptLvCode from H_Staffer where Id=:id"), QVariantMap{{"id", kStaffA}})
                     .toString(),
                 kDeptY + QStringLiteral("|0002"));
        QCOMPARE(f.db().scalar(QStringLiteral("select DQBM || '|' || DHBM || '|' || StafferId from H_DDJL")).toString(),
                 QStringLiteral("0001|0002|") + kStaffA);
        QCOMPARE(f.db().scalar(QStringLiteral("select DeptLvCode from H_Staffer where Id=:id"), QVariantMap{{"id", kStaffB}}).toString(),
                 QStringLiteral("0001"));
        QVERIFY(!w.hasPendingUpdates());

        // A department without a level code gives the staff member "00".
        w.AssignDeptAfter(kDeptX, QString());
        QVERIFY(w.StafferADOQuery->locate(QStringLiteral("id"), kStaffA));
        QCOMPARE(w.StafferADOQuery->value(QStringLiteral("DeptLvCode")).toString(), QStringLiteral("00"));
    }

    // Text that is no date, typed into any date box of any record window and left with Tab, is
    // told once under the box's caption and stays in the box; 保存 waits for it and stores nothing
    // of the window, not even what was changed beside it.
    void noDateIsRefused_data()
    {
        QTest::addColumn<QString>("className");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("other");   // a text field changed beside it
        QTest::addColumn<QString>("text");
        const QStringList texts{QStringLiteral("2026-02-30"), QStringLiteral("2025-13-01"), QStringLiteral("abc")};
        int n = 0;
        const auto row = [&](const char *className, const char *field, const char *caption, const char *other) {
            const QString text = texts.at(n++ % texts.size());
            QTest::addRow("%s %s %s", className, field, qPrintable(text))
                << QString::fromLatin1(className) << QString::fromLatin1(field) << QString::fromUtf8(caption)
                << QString::fromLatin1(other) << text;
        };
        row("TZYPXGLForm", "KSRQ", "开始日期", "PXCJ");
        row("TZYPXGLForm", "JSRQ", "结束日期", "PXCJ");
        row("TZYKHGLForm", "KHRQ", "考核日期", "KHR");
        row("TZYJCGLForm", "QFRQ", "签发日期", "BZRY");
        row("TZYJCGLForm", "SXRQ", "生效日期", "BZRY");
        row("TZYJCGLForm", "CXRQ", "撤销日期", "BZRY");
        row("TZCPDGLForm", "QDRQ", "取得日期", "SPZW");
        row("TZCPDGLForm", "PYRQ", "聘用日期", "SPZW");
        row("TZCPDGLForm", "DQRQ", "结束日期", "SPZW");
        row("TZCPDGLForm", "WYTGRQ", "通过日期", "SPZW");
        row("TZCPDGLForm", "JSJTGRQ", "通过日期", "SPZW");
        row("TZYTJGLForm", "Tjrq", "体检日期", "Tjyy");
        row("TRSHTGLForm", "QDRQ", "签订日期", "HTBH");
        row("TRSHTGLForm", "KSRQ", "合同生效日期", "HTBH");
        row("TRSHTGLForm", "SXRQ", "合同结束日期", "HTBH");
        row("TRSHTGLForm", "FWKSRQ", "服务开始日期", "HTBH");
        row("TRSHTGLForm", "FWJSRQ", "服务结束日期", "HTBH");
        row("TRSHTGLForm", "SYKSRQ", "试用开始日期", "HTBH");
        row("TRSHTGLForm", "SYJSRQ", "试用结束日期", "HTBH");
        row("TZYDDGLForm", "DDRQ", "调动日期", "DQZW");
    }
    void noDateIsRefused()
    {
        QFETCH(QString, className);
        QFETCH(QString, field);
        QFETCH(QString, caption);
        QFETCH(QString, other);
        QFETCH(QString, text);
        Fixture f;
        const RecordKind &kind = kindOf(className);
        const int id = f.addRecord(kind, QDate(2024, 2, 10), kStaffA, other, QStringLiteral("old"));
        const QDate stored = field == kind.keyDate ? QDate(2024, 2, 10) : QDate(2024, 2, 11);
        f.db().execute(QStringLiteral("update %1 set %2=:d where Id=:id").arg(kind.table, field),
                       QVariantMap{{"d", stored}, {"id", id}});
        const auto storedRow = [&] {
            QSqlQuery q = f.db().exec(QStringLiteral("select %1, %2 from %3").arg(field, other, kind.table));
            q.next();
            return q.value(0).toDate().toString(Qt::ISODate) + QLatin1Char('|') + q.value(1).toString();
        };

        RecordWindow w(kind);
        w.show();
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        auto *otherEdit = qobject_cast<QLineEdit *>(w.editor(other));
        QVERIFY(otherEdit);
        otherEdit->setText(QStringLiteral("new"));
        Q_EMIT otherEdit->editingFinished();
        QCOMPARE(w.RecordQuery->value(other).toString(), QStringLiteral("new"));

        auto *box = qobject_cast<GridDateEdit *>(w.editor(field));
        QVERIFY(box);
        QCOMPARE(box->date(), stored);
        box->setFocus();
        box->selectAll();
        QTest::keyClicks(box, text);
        QTest::keyClick(box, Qt::Key_Tab);
        const QString refused = QStringLiteral("字段“%1”的值“%2”类型不符").arg(caption, text);
        QCOMPARE(f.ui.prompter.texts(), QStringList{refused});
        QCOMPARE(box->text(), text);
        QTRY_COMPARE(QApplication::focusWidget(), box);
        QCOMPARE(w.RecordQuery->value(field).toDate(), stored);

        QVERIFY(!w.SaveBtnClick());
        QCOMPARE(f.ui.prompter.texts(), (QStringList{refused, refused}));
        QCOMPARE(box->text(), text);
        QCOMPARE(storedRow(), stored.toString(Qt::ISODate) + QStringLiteral("|old"));
        QVERIFY(w.hasPendingUpdates());

        box->setText(QStringLiteral("2024-02-12"));
        QVERIFY(w.SaveBtnClick());
        QCOMPARE(storedRow(), QStringLiteral("2024-02-12|new"));
        QCOMPARE(f.ui.prompter.texts().size(), 2);
        QVERIFY(f.ui.errors().isEmpty());
    }

    // A refused value is corrected key by key without a word: the box is not tried at each key,
    // even when its window is not the active one (a message box just went, and the focus did not
    // come back), only when it is left or a command takes it. The corrected value saves.
    void refusedValueIsCorrectedByKeys_data()
    {
        QTest::addColumn<QString>("className");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("backspaces");   // -1: select all and type over it
        QTest::addColumn<QString>("correction");
        QTest::addColumn<QString>("stored");
        QTest::newRow("training start") << "TZYPXGLForm" << "KSRQ" << "2026-02-30" << 2 << "28" << "2026-02-28";
        QTest::newRow("training start, typed over") << "TZYPXGLForm" << "KSRQ" << "2026-02-30" << -1 << "2026-02-27"
                                                    << "2026-02-27";
        QTest::newRow("contract signed") << "TRSHTGLForm" << "QDRQ" << "2025-13-01" << 5 << "12-01" << "2025-12-01";
        QTest::newRow("assessment") << "TZYKHGLForm" << "KHRQ" << "abc" << 3 << "2024-02-12" << "2024-02-12";
        QTest::newRow("transfer") << "TZYDDGLForm" << "DDRQ" << "2024-02-31" << 2 << "29" << "2024-02-29";
        QTest::newRow("training fee") << "TZYPXGLForm" << "PXFY" << "12a" << 1 << "0" << "120";
    }
    void refusedValueIsCorrectedByKeys()
    {
        QFETCH(QString, className);
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(int, backspaces);
        QFETCH(QString, correction);
        QFETCH(QString, stored);
        Fixture f;
        const RecordKind &kind = kindOf(className);
        f.addRecord(kind, QDate(2024, 2, 10), kStaffA);
        RecordWindow w(kind);
        w.show();
        const auto hide = qScopeGuard([&w] { w.hide(); });
        QApplication::setActiveWindow(&w);
        QVERIFY(QTest::qWaitForWindowActive(&w));
        auto *box = qobject_cast<QLineEdit *>(w.editor(field));
        QVERIFY(box);
        box->setFocus();
        box->selectAll();
        QTest::keyClicks(box, typed);
        QTest::keyClick(box, Qt::Key_Tab);
        QCOMPARE(f.ui.prompter.texts().size(), 1);
        QCOMPARE(box->text(), typed);
        QCoreApplication::processEvents();   // the operator's next action is a new try

        // The message box had the focus; the window did not get it back.
        QWidget other;
        other.show();
        QApplication::setActiveWindow(&other);
        QVERIFY(QTest::qWaitForWindowActive(&other));
        QVERIFY(!box->hasFocus());
        QCOMPARE(f.ui.prompter.texts().size(), 1);

        QTest::keyClick(box, Qt::Key_End);
        if (backspaces < 0)
            QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
        for (int i = 0; i < backspaces; ++i) {
            QTest::keyClick(box, Qt::Key_Backspace);
            QCoreApplication::processEvents();
        }
        if (backspaces > 0)
            QCOMPARE(box->text(), typed.left(typed.size() - backspaces));
        for (const QChar c : correction) {
            QTest::keyClicks(box, QString(c));
            QCoreApplication::processEvents();
        }
        QCOMPARE(box->text(), stored);
        QCOMPARE(f.ui.prompter.texts().size(), 1);

        QVERIFY(w.SaveBtnClick());
        QCOMPARE(f.ui.prompter.texts().size(), 1);
        const QVariant saved = f.db().scalar(QStringLiteral("select %1 from %2").arg(field, kind.table));
        const bool date = QDate::fromString(stored, Qt::ISODate).isValid();
        QCOMPARE(date ? saved.toDate().toString(Qt::ISODate) : QString::number(saved.toDouble()), stored);
        QVERIFY(f.ui.errors().isEmpty());
    }

    // A shown window deleted while one of its editors has the focus, with text typed into it,
    // ends without writing or telling anything.
    void endsWhateverHoldsTheFocus_data()
    {
        QTest::addColumn<QString>("className");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::newRow("line") << "TZYPXGLForm" << "PXMC" << "x";
        QTest::newRow("number refused") << "TZYPXGLForm" << "PXFY" << "abc";
        QTest::newRow("memo") << "TZYPXGLForm" << "PXNR" << "x";
        QTest::newRow("date") << "TZYPXGLForm" << "KSRQ" << "abc";
        QTest::newRow("code list") << "TZYKHGLForm" << "KHLX" << "x";
        QTest::newRow("fixed list") << "TZYJCGLForm" << "JCFL" << "x";
        QTest::newRow("staff number") << "TRSHTGLForm" << "zybh" << "B02";
        QTest::newRow("contract number") << "TRSHTGLForm" << "HTBH" << "x";
    }
    void endsWhateverHoldsTheFocus()
    {
        QFETCH(QString, className);
        QFETCH(QString, field);
        QFETCH(QString, typed);
        Fixture f;
        const RecordKind &kind = kindOf(className);
        f.addRecord(kind, QDate(2024, 2, 10), kStaffA);
        auto *w = new RecordWindow(kind);
        w->show();
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w));
        QWidget *editor = w->editor(field);
        QVERIFY(editor);
        editor->setFocus();
        QTRY_VERIFY(editor->hasFocus());
        QTest::keyClicks(QApplication::focusWidget(), typed);
        delete w;
        QCoreApplication::processEvents();
        QVERIFY(f.ui.prompter.shown().isEmpty());
        QCOMPARE(f.count(kind.table), 1);
        QVERIFY(f.ui.errors().isEmpty());
    }

    // 批量修改 changes every listed record or none; the record that cannot take the change is
    // named by its staff member.
    void batchChangeNamesTheStaffMember()
    {
        Fixture f;
        f.addRecord(kTraining, QDate(2024, 2, 10), kStaffA, QStringLiteral("PXCJ"), QStringLiteral("90"));
        f.addRecord(kTraining, QDate(2024, 2, 11), kStaffB, QStringLiteral("PXCJ"), QStringLiteral("合格"));
        TZYPXGLForm w;
        const auto batch = [&](const QString &operand) {
            auto *timer = new QTimer;
            timer->setInterval(5);
            QObject::connect(timer, &QTimer::timeout, [=] {
                for (QWidget *top : QApplication::topLevelWidgets())
                    if (auto *d = qobject_cast<TBatchModifForm *>(top); d && d->isVisible()) {
                        timer->stop();
                        timer->deleteLater();
                        d->xmComboBox->setCurrentText(QStringLiteral("结业成绩"));
                        d->MSComboBox->setCurrentIndex(1);
                        d->NRTextEdit->setText(operand);
                        d->OkBtnClick();
                        d->CloseBtnClick();
                    }
            });
            timer->start();
            w.ChangBtn->trigger();
        };
        batch(QStringLiteral("5"));
        QCOMPARE(f.ui.prompter.texts(),
                 QStringList{QStringLiteral("修改失败！\n职员编号“B02”，职员姓名“李四”：字段“结业成绩”的值“合格”不是数值。\n"
                                            "所有记录均未修改。")});
        QCOMPARE(shown(w, QStringLiteral("PXCJ")), (QStringList{"90", "合格"}));
        QVERIFY(!w.hasPendingUpdates());
        QVERIFY(f.ui.errors().isEmpty());
    }

    // Discarding the transfer records drops the moves made for them; deleting a record does not.
    void discardedTransferUndoesItsMove()
    {
        Fixture f;
        TZYDDGLForm w;
        w.AppendBtn->trigger();
        w.StaffCodeEntered(QStringLiteral("A01"));
        w.AssignDeptAfter(kDeptY, QStringLiteral("0002"));
        w.Delbtn->trigger();
        QVERIFY(!HasPendingUpdates(w.RecordQuery));
        QVERIFY(w.hasPendingUpdates());   // the move stays pending after the delete

        f.ui.prompter.answer(Answer::No);
        w.RefreshBtnClick();
        QCOMPARE(f.ui.prompter.texts(), QStringList{kSaveQuestion});
        QVERIFY(!w.hasPendingUpdates());
        QVERIFY(w.StafferADOQuery->locate(QStringLiteral("id"), kStaffA));
        QCOMPARE(w.StafferADOQuery->value(QStringLiteral("DeptId")).toString(), kDeptX);
        QCOMPARE(w.StafferADOQuery->value(QStringLiteral("DeptLvCode")).toString(), QStringLiteral("0001"));
        QVERIFY(w.SaveBtnClick());
        QCOMPARE(f.db().scalar(QStringLiteral("select DeptLvCode from H_Staffer where Id=:id"), QVariantMap{{"id", kStaffA}}).toString(),
                 QStringLiteral("0001"));
    }

    // A move to another record while a value typed for this one is refused waits, as 保存 does:
    // the record stays current, the value stays in its editor with the focus, one message a
    // try. So do 删除 and every way of closing; Escape gives the stored value back.
    void moveAwayWaitsForARefusedValue_data()
    {
        QTest::addColumn<QString>("className");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("move");
        const QList<std::tuple<const char *, const char *, const char *, QString>> refused{
            {"contract number", "TRSHTGLForm", "HTBH", QString(25, QLatin1Char('9'))},
            {"training fee", "TZYPXGLForm", "PXFY", QStringLiteral("abc")},
            {"reward amount", "TZYJCGLForm", "JCJE", QStringLiteral("abc")}};
        for (const auto &[row, className, field, typed] : refused)
            for (const char *move : {"grid click", "grid key", "删除", "查找", "close button", "返回"})
                QTest::addRow("%s, %s", row, move) << className << field << typed << QString::fromUtf8(move);
    }
    void moveAwayWaitsForARefusedValue()
    {
        QFETCH(QString, className);
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(QString, move);
        Fixture f;
        const RecordKind &kind = kindOf(className);
        f.addRecord(kind, QDate(2024, 3, 1), kStaffA);
        f.addRecord(kind, QDate(2024, 3, 2), kStaffB);
        RecordWindow w(kind);
        w.resize(1200, 700);
        w.show();
        // Hidden while whole: the editor with the focus lets go of it before the window ends.
        const auto hide = qScopeGuard([&w] { w.hide(); });
        QApplication::setActiveWindow(&w);
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QCOMPARE(w.RecordQuery->count(), 2);
        w.RecordQuery->first();
        auto *edit = qobject_cast<QLineEdit *>(w.editor(field));
        QVERIFY(edit);
        const QString stored = edit->text();
        edit->setFocus();
        edit->clear();
        edit->insert(typed);
        QTest::keyClick(edit, Qt::Key_Tab);
        QCOMPARE(f.ui.prompter.texts().size(), 1);
        const QString message = f.ui.prompter.texts().first();
        QVERIFY2(message.startsWith(QStringLiteral("字段“")), qPrintable(message));
        QCOMPARE(QApplication::focusWidget(), edit);
        QCoreApplication::processEvents();   // the operator's next action is a new try

        if (move == QLatin1String("grid click")) {
            const QModelIndex second = w.Grid->model()->index(1, w.Grid->column(kind.frozenColumns).modelColumn());
            QTest::mouseClick(w.Grid->viewport(), Qt::LeftButton, {}, w.Grid->visualRect(second).center());
        } else if (move == QLatin1String("grid key")) {
            QTest::keyClick(w.Grid, Qt::Key_Down);
        } else if (move == QStringLiteral("删除")) {
            w.Delbtn->trigger();
        } else if (move == QStringLiteral("查找")) {
            w.LookUpBtn->trigger();   // the find dialog would move the record
        } else if (move == QLatin1String("close button")) {
            QVERIFY(!w.close());
        } else {
            w.CloseBtn->trigger();
        }
        QCOMPARE(f.ui.prompter.texts(), (QStringList{message, message}));
        QVERIFY(w.isVisible());
        QCOMPARE(w.RecordQuery->count(), 2);
        QCOMPARE(w.RecordQuery->recNo(), 1);
        QCOMPARE(w.Grid->currentIndex().row(), 0);
        QCOMPARE(edit->text(), typed);
        QCOMPARE(QApplication::focusWidget(), edit);
        QCOMPARE(f.count(kind.table), 2);

        // Escape: the stored value is back and the grid moves again.
        QTest::keyClick(edit, Qt::Key_Escape);
        QCOMPARE(edit->text(), stored);
        QTest::keyClick(w.Grid, Qt::Key_Down);
        QCOMPARE(w.RecordQuery->recNo(), 2);
        QCOMPARE(f.ui.prompter.texts().size(), 2);
        QVERIFY(!w.hasPendingUpdates());
    }
};

QTEST_MAIN(TestRecordWindow)
#include "tst_record_window.moc"
