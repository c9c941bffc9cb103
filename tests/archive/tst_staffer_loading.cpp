#include "app_context.h"
#include "choosers.h"
#include "data_set.h"
#include "program_globals.h"
#include "schema.h"
#include "schema_tables.h"
#include "scripted_ui.h"
#include "staffer_edit_form.h"
#include "sub_record_kinds.h"
#include "test_db.h"

#include <QSqlQuery>
#include <QtTest>

#include <memory>

// How the staff archive window reads its eleven sub-record tables when it opens (side by side,
// on connections of their own): every row arrives as the window's own, follows the staff member,
// is saved with the rest in one transaction, and a table that cannot be read stops the opening
// with the database's words.

namespace {

// A text column of each kind's table, to tell its rows apart.
QString textColumn(const SubRecordKind &kind)
{
    for (const FieldDef &f : FindTable(kind.table)->fields)
        if (f.type == FieldType::Text && f.size >= 10 && f.name.compare(QLatin1String("StafferId"), Qt::CaseInsensitive) != 0)
            return f.name;
    return {};
}

struct Fixture {
    TestDb t;
    ScriptedUi ui;
    std::unique_ptr<TStafferEditForm> form;

    Fixture()
    {
        CreateOptions options;
        options.demoData = false;
        CreateDatabaseContent(t.db(), options);
        t.db().close();
        AppContext::instance().setDatabase(t.openSecond());
        ResetProgramGlobals();
        OperatorDeptLvCode = QStringLiteral("01");
        SeniorityMode = 1;
        AppDb().execute(QStringLiteral("delete from H_Staffer"));
        AppDb().execute(QStringLiteral("delete from H_Depart"));
        AppDb().execute(QStringLiteral("insert into H_Depart (Id, LvCode, Code, Name) values ('d1', '01', '01', '总公司')"));
        for (const char *id : {"s1", "s2"})
            AppDb().execute(QStringLiteral("insert into H_Staffer (Id, Code, Name, DeptId, DeptLvCode, State) "
                                           "values (:id, :id, :id, 'd1', '01', '在职')"),
                            QVariantMap{{QStringLiteral("id"), QString::fromLatin1(id)}});
        // Two rows of every kind for s1, one for s2.
        for (const SubRecordKind &kind : SubRecordKinds())
            for (const char *id : {"s1", "s1", "s2"})
                AppDb().execute(QStringLiteral("insert into %1 (StafferId, %2) values (:id, :memo)").arg(kind.table, textColumn(kind)),
                                QVariantMap{{QStringLiteral("id"), QString::fromLatin1(id)},
                                            {QStringLiteral("memo"), kind.name + QString::fromLatin1(id)}});
    }
    ~Fixture()
    {
        form.reset();
        InvalidateChoosers();
        AppContext::instance().setDatabase(nullptr);
    }
    DataSet &staff() { return *form->StafferADOQuery; }
    void go(const QString &id) { QVERIFY(staff().locate(QStringLiteral("Id"), id)); }
    // "StafferId:text" of every stored row, sorted.
    QStringList stored(const SubRecordKind &kind)
    {
        QSqlQuery q = AppDb().exec(QStringLiteral("select StafferId, %1 from %2").arg(textColumn(kind), kind.table));
        QStringList out;
        while (q.next())
            out << q.value(0).toString() + u':' + q.value(1).toString();
        out.sort();
        return out;
    }
};

} // namespace

class TestStafferLoading : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { InstallSchemaTypeHints(); }
    void init() { QUENDREL_REQUIRE_DB(); }

    void everyRowFollowsAndIsSaved()
    {
        Fixture f;
        f.form = std::make_unique<TStafferEditForm>();
        QVERIFY(f.form->isOpened());
        QVERIFY(f.ui.prompter.texts().isEmpty());
        QCOMPARE(f.form->subRecords.size(), 11);
        for (const QString &id : {QStringLiteral("s1"), QStringLiteral("s2")}) {
            f.go(id);
            for (const TStafferEditForm::SubRecordTab &tab : std::as_const(f.form->subRecords)) {
                QCOMPARE(tab.query->count(), id == QLatin1String("s1") ? 2 : 1);
                QCOMPARE(tab.query->value(textColumn(*tab.kind)).toString(), tab.kind->name + id);
                QVERIFY(!tab.query->value(QStringLiteral("Id")).isNull());
                QVERIFY(!tab.query->hasPendingUpdates());
            }
        }
        // Changes on two tabs for two staff members, and a new row: one save sends them all.
        TStafferEditForm::SubRecordTab &work = *f.form->subRecord(QStringLiteral("GZJL"));
        TStafferEditForm::SubRecordTab &exams = *f.form->subRecord(QStringLiteral("TJJL"));
        f.go(QStringLiteral("s1"));
        work.query->edit();
        work.query->setValue(textColumn(*work.kind), QStringLiteral("改"));
        work.query->post();
        f.go(QStringLiteral("s2"));
        f.form->subRecordAppend(exams);
        exams.query->edit();
        exams.query->setValue(textColumn(*exams.kind), QStringLiteral("新"));
        exams.query->post();
        f.form->subRecordDelete(work);
        QVERIFY(f.form->hasPendingUpdates());
        QVERIFY(f.form->SaveBtnClick());
        QVERIFY(!f.form->hasPendingUpdates());
        QCOMPARE(f.stored(*work.kind), (QStringList{"s1:GZJLs1", "s1:改"}));
        QCOMPARE(f.stored(*exams.kind), (QStringList{"s1:TJJLs1", "s1:TJJLs1", "s2:TJJLs2", "s2:新"}));
        QCOMPARE(exams.query->count(), 2);
        QCOMPARE(work.query->count(), 0);
    }

    // A sub-record table that cannot be read: the window says what the database said and
    // reports that it is not open.
    void unreadableTableStopsTheOpening()
    {
        Fixture f;
        AppDb().execute(QStringLiteral("drop table H_ZCPD"));
        QString words;
        try {
            AppDb().exec(QStringLiteral("Select * from H_ZCPD order by QDRQ"));
        } catch (const DbError &e) {
            words = e.message();
        }
        QVERIFY(!words.isEmpty());
        f.form = std::make_unique<TStafferEditForm>();
        QVERIFY(!f.form->isOpened());
        QCOMPARE(f.ui.prompter.texts(), QStringList{words});
    }
};

QTEST_MAIN(TestStafferLoading)
#include "tst_staffer_loading.moc"
