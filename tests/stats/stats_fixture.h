#pragma once

#include "app_context.h"
#include "data_set.h"
#include "program_globals.h"
#include "schema.h"
#include "scripted_ui.h"
#include "test_db.h"

#include <QDate>
#include <QVariant>

// A small staff archive on a fixed today (2024-03-15), made so that every band edge, the
// seniority modes, missing and future dates and unlisted codes show in the summaries.
//
// State 在职: forms 正式 (r1-r7, r10) and 临时 (r9); r8 is 离职 and never counted.
// Departments: 01 总公司 and 02 分公司 are roots; 0101 人事部 under 01 and 0201 人事部 under 02
// share number 01 and name 人事部.
struct StatsFixture {
    TestDb t;
    ScriptedUi ui;

    StatsFixture()
    {
        CreateOptions options;
        options.demoData = false;
        CreateDatabaseContent(t.db(), options);
        t.db().close();
        AppContext::instance().setDatabase(t.openSecond());
        ResetProgramGlobals();
        ui.clock.setToday(QDate(2024, 3, 15));
        Database &db = AppDb();
        db.execute(QStringLiteral("delete from H_Staffer"));
        db.execute(QStringLiteral("delete from H_Depart"));
        db.execute(QStringLiteral("delete from S_DMDZB where DMFL in (4, 6, 15)"));
        code(6, "01", "在职");
        code(6, "02", "离职");
        code(4, "01", "本科");
        code(4, "02", "大专");
        code(4, "03", "硕士");
        code(15, "01", "正式");
        code(15, "02", "临时");
        dept("d1", "01", "01", "总公司");
        dept("d2", "0101", "01", "人事部");
        dept("d3", "02", "02", "分公司");
        dept("d4", "0201", "01", "人事部");
        //     id     state   form    sex    ZZXL    RZRQ              GZRQ              CSRQ              dept
        staff("r1", "在职", "正式", "男", "本科", {}, {}, {}, "d2");
        staff("r2", "在职", "正式", "女", "大专", QDate(2021, 6, 1), QDate(2019, 5, 1), QDate(2004, 12, 31), "d2");
        staff("r3", "在职", "正式", "男", "本科", QDate(2020, 1, 10), QDate(2018, 2, 1), QDate(2003, 1, 1), "d4");
        staff("r4", "在职", "正式", "男", "硕士", QDate(1984, 3, 1), QDate(1979, 7, 1), QDate(1964, 6, 1), "d1");
        staff("r5", "在职", "正式", "女", "", QDate(1983, 5, 1), QDate(1978, 1, 1), QDate(1963, 6, 1), "zz");
        staff("r6", "在职", "正式", "女", "博士", QDate(2018, 11, 20), QDate(1980, 6, 1), QDate(2024, 12, 31), {});
        staff("r7", "在职", "正式", {}, "本科", QDate(2025, 6, 1), QDate(1981, 1, 1), QDate(1990, 1, 1), {});
        staff("r8", "离职", "正式", "男", "本科", QDate(2010, 1, 1), QDate(2010, 1, 1), QDate(1980, 1, 1), "d1");
        staff("r9", "在职", "临时", "男", "大专", QDate(2000, 1, 1), QDate(2021, 1, 1), QDate(1985, 5, 5), {});
        staff("r10", "在职", "正式", "男", {}, {}, QDate(2020, 3, 1), {}, {});
    }
    ~StatsFixture() { AppContext::instance().setDatabase(nullptr); }

    // Wage grades (code category 10) whose text order (一 三 九 二 十) is not their code order;
    // 特级 is no code of the category, and two staff members have none.
    // In code order: 一级 r3, 二级 r2 r9, 三级 r4, 九级 r1, 十级 r6; then 特级 r5 and the empty r7 r10.
    void wageGrades()
    {
        AppDb().execute(QStringLiteral("delete from S_DMDZB where DMFL=10"));
        code(10, "10", "十级");
        code(10, "01", "一级");
        code(10, "09", "九级");
        code(10, "03", "三级");
        code(10, "02", "二级");
        const QList<std::pair<const char *, const char *>> grades = {
            {"r1", "九级"}, {"r2", "二级"}, {"r3", "一级"}, {"r4", "三级"}, {"r5", "特级"},
            {"r6", "十级"}, {"r8", "三级"}, {"r9", "二级"}};
        for (const auto &[id, grade] : grades)
            AppDb().execute(QStringLiteral("update H_Staffer set GZJB=:g where Id=:id"), {{"g", text(grade)}, {"id", text(id)}});
    }

    // Empty values written both ways, NULL and '': r11 (form '', sex '', department '') and r12
    // (form and department NULL, sex 未知, education ''), both 在职; every other coded field '' for
    // r1, 甲 for r2 and NULL for the rest. So 11 staff are 在职, and the empty value of each
    // grouping holds: form 2 (r11 r12), department 7, education 4 (r5 r10 r11 r12), sex 2 (r7
    // r11), every other field 10.
    static QStringList otherCodedFields()
    {
        return {"GZGW", "XZJB", "JSDJ", "GZJB", "HYZK", "ZZMM", "Minzu", "ZHICHENG", "GWLB"};
    }
    void emptyValues()
    {
        staff("r11", "在职", "", "", {}, {}, {}, {}, "");
        staff("r12", "在职", {}, "未知", "", {}, {}, {}, {});
        for (const QString &field : otherCodedFields()) {
            AppDb().execute(QStringLiteral("update H_Staffer set %1='' where Id='r1'").arg(field));
            AppDb().execute(QStringLiteral("update H_Staffer set %1=:v where Id='r2'").arg(field), QVariantMap{{QStringLiteral("v"), QStringLiteral("甲")}});
        }
    }

    static void code(int category, const char *code, const char *name)
    {
        AppDb().execute(QStringLiteral("insert into S_DMDZB (DMFL, CODE, Name) values (:f, :c, :n)"),
                        {{"f", category}, {"c", QString::fromUtf8(code)}, {"n", QString::fromUtf8(name)}});
    }
    static void dept(const char *id, const char *lvCode, const char *code, const char *name)
    {
        const QString lv = QString::fromUtf8(lvCode);
        AppDb().execute(QStringLiteral("insert into H_Depart (Id, LvCode, PLvCode, Code, Name) values (:id, :lv, :p, :c, :n)"),
                        {{"id", QString::fromUtf8(id)}, {"lv", lv}, {"p", lv.size() > 2 ? QVariant(lv.left(2)) : QVariant()},
                         {"c", QString::fromUtf8(code)}, {"n", QString::fromUtf8(name)}});
    }
    static QVariant text(const char *s) { return s ? QVariant(QString::fromUtf8(s)) : QVariant(); }
    static QVariant day(const QDate &d) { return d.isValid() ? QVariant(d) : QVariant(); }
    static void staff(const char *id, const char *state, const char *form, const char *sex, const char *zzxl,
                      const QDate &rzrq, const QDate &gzrq, const QDate &csrq, const char *deptId)
    {
        AppDb().execute(QStringLiteral("insert into H_Staffer (Id, Code, Name, State, YGXS, Sex, ZZXL, RZRQ, GZRQ, CSRQ, DeptId) "
                                       "values (:id, :code, :name, :state, :ygxs, :sex, :zzxl, :rzrq, :gzrq, :csrq, :dept)"),
                        {{"id", text(id)}, {"code", text(id)}, {"name", text(id)}, {"state", text(state)},
                         {"ygxs", text(form)}, {"sex", text(sex)}, {"zzxl", text(zzxl)}, {"rzrq", day(rzrq)},
                         {"gzrq", day(gzrq)}, {"csrq", day(csrq)}, {"dept", text(deptId)}});
    }
};

// The delivered code tables and the demo archive (its departments and 40 staff members), on the
// same fixed today.
struct DemoStatsFixture {
    TestDb t;
    ScriptedUi ui;

    DemoStatsFixture()
    {
        CreateOptions options;
        options.referenceDate = QDate(2024, 3, 15);
        CreateDatabaseContent(t.db(), options);
        t.db().close();
        AppContext::instance().setDatabase(t.openSecond());
        ResetProgramGlobals();
        ui.clock.setToday(QDate(2024, 3, 15));
    }
    ~DemoStatsFixture() { AppContext::instance().setDatabase(nullptr); }
};

// The rows of a result as name -> the values of the fields from `first` on, as whole numbers.
inline QMap<QString, QList<int>> resultRows(DataSet &set, int first = 1)
{
    QMap<QString, QList<int>> rows;
    for (int r = 0; r < set.count(); ++r) {
        QList<int> values;
        for (int f = first; f < set.fieldCount(); ++f)
            values << qRound(set.valueAt(r, f).toDouble());
        rows.insert(set.valueAt(r, 0).toString(), values);
    }
    return rows;
}
