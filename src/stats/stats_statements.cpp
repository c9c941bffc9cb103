/*
 * Builds the SQL text and named parameters of the staff statistics from H_Staffer, joined to
 * H_Depart or to the code table S_DMDZB where the groups need them. The column helpers turn bands
 * or listed values into conditions on v, ZZXL, YGXS and Sex, the names BuildSummary's inner select
 * gives each staff row. BuildSummary sums each condition into one column per group row, while
 * BuildComposition yields name and count pairs for one CompositionItem, shaped by the item's name.
 * Engine differences come only through SqlDialect; :state is always bound, and :today wherever a
 * date expression is used.
 */
#include "stats_statements.h"

#include "database.h"
#include "schema_tables.h"
#include "sql_dialect.h"

namespace {

// Sex values as stored; FormBySexColumns binds them as :male and :female rather than writing them
// into the SQL.
const QString kMale = QStringLiteral("男");
const QString kFemale = QStringLiteral("女");

// Today as the program sees it; a missing date counts as today.
QString todayDate(const SqlDialect &d)
{
    // The date is a parameter, so any statement using it must bind today; the builders add the
    // QDate they are given.
    return d.date(QStringLiteral(":today"));
}

QString dateOrToday(const SqlDialect &d, const QString &field)
{
    // For example, a null S.GZRQ becomes today, giving seniority 0 and the current year as the
    // join year.
    return QStringLiteral("coalesce(%1,%2)").arg(field, todayDate(d));
}

QString bandCondition(const QString &value, const StatBand &band)
{
    // Missing bounds are left out: low 21 and high 25 on v give v>=21 and v<=25, only high 20
    // gives v<=20, and a band with neither matches every row as 1=1.
    QStringList parts;
    if (band.low)
        parts << QStringLiteral("%1>=%2").arg(value).arg(*band.low);
    if (band.high)
        parts << QStringLiteral("%1<=%2").arg(value).arg(*band.high);
    return parts.isEmpty() ? QStringLiteral("1=1") : parts.join(QStringLiteral(" and "));
}

QString valueExpression(const SqlDialect &d, StatValue value, int seniorityMode)
{
    // None gives the constant 0, which needs no :today.
    switch (value) {
    case StatValue::None:
        return QStringLiteral("0");
    case StatValue::SeniorityInOrg:
        return SeniorityExpression(d, QStringLiteral("S.RZRQ"), seniorityMode);
    case StatValue::SeniorityInWork:
        return SeniorityExpression(d, QStringLiteral("S.GZRQ"), seniorityMode);
    case StatValue::Age:
        return AgeExpression(d);
    case StatValue::JoinYear:
        return d.year(dateOrToday(d, QStringLiteral("S.GZRQ")));
    }
    return QStringLiteral("0");
}

// The department as the operator reads it: its number and its name; empty for a staff row
// whose department does not exist, which makes a group of its own.
QString deptDisplay()
{
    // coalesce keeps a null Code or Name from nulling the whole concatenation, so Code 03 with no
    // name shows as '03 '.
    return QStringLiteral("case when D.Id is null then '' else coalesce(D.Code,'')||' '||coalesce(D.Name,'') end");
}

// A grouping value: NULL and '' are one empty value.
QString groupValue(const QString &column)
{
    // Without it, NULL and '' would form two groups, and NULL would also escape codeOrderBy's =''
    // test.
    return QStringLiteral("coalesce(%1,'')").arg(column);
}

// The order of the groups of a coded field of H_Staffer: the values of its code category in the
// order of the code table (by code, then entry), then the values the table does not hold in
// their own order, the empty value last. The join brings each staff row the code of its value
// as CCode and CId (null for an uncoded value); an uncoded field has no join.
struct CodeOrder {
    QString join;
    QString keys;   // the columns the rows are grouped by besides the value
};

CodeOrder codeOrder(const QString &field, StatStatement &st)
{
    const FieldDef *def = FindField(QStringLiteral("H_Staffer"), field);
    // A field that is not in H_Staffer, or that has code category 0, gets the empty CodeOrder: no
    // join and no keys, so callers group and order by the value alone.
    if (!def || def->codeCategory == 0)
        return {};
    // Bound under one name, so a statement holds a single coded grouping; another call would
    // replace it.
    st.params.insert(QStringLiteral("dmfl"), def->codeCategory);
    // The code table is reduced to one row per Name, so a value listed twice in the category still
    // joins one row and no staff member is counted twice.
    return {QStringLiteral(" left join (select Name as CName,min(CODE) as CCode,min(Id) as CId from S_DMDZB "
                           "where DMFL=:dmfl group by Name) C on C.CName=S.%1")
                .arg(field),
            QStringLiteral("C.CCode,C.CId")};
}

// The ORDER BY terms for groups of `value` (never null, see groupValue), coded (ordered by code,
// entry) before uncoded, the empty value last.
QString codeOrderBy(const QString &value, const QString &code, const QString &entry)
{
    QStringList terms;
    // With code OKey and entry OId this gives case when OKey is null then 1 else 0
    // end,OKey,OId,case when GKey='' then 1 else 0 end,GKey; without a code only the last two
    // terms remain.
    if (!code.isEmpty())
        terms << QStringLiteral("case when %1 is null then 1 else 0 end,%1,%2").arg(code, entry);
    terms << QStringLiteral("case when %1='' then 1 else 0 end,%1").arg(value);
    return terms.join(QLatin1Char(','));
}

void checkCode(const QString &code)
{
    // Case is ignored as in FindField; BuildComposition's generic branch puts the code into its
    // SQL as a column name only after this check passes.
    for (const CompositionItem &item : CompositionItems())
        if (item.code.compare(code, Qt::CaseInsensitive) == 0)
            return;
    throw DbError(QStringLiteral("未知的分析项目：%1").arg(code));
}

} // namespace

const std::vector<StatGrouping> &CommonGroupings()
{
    static const std::vector<StatGrouping> groupings = {
        {QStringLiteral("用工形式"), QStringLiteral("YGXS")},
        {QStringLiteral("所属部门"), {}},
        {QStringLiteral("最终学历"), QStringLiteral("ZZXL")},
        {QStringLiteral("工作岗位"), QStringLiteral("GZGW")},
    };
    return groupings;
}

std::vector<StatColumn> BandColumns(const std::vector<StatBand> &bands)
{
    std::vector<StatColumn> columns;
    for (const StatBand &band : bands)
        columns.push_back({band.caption, bandCondition(QStringLiteral("v"), band), {}});
    return columns;
}

std::vector<StatColumn> JoinYearColumns(int currentYear)
{
    // Bands end on multiples of five. For example, currentYear 2023 gives start 1980, so the
    // columns are up to 1980, 1981 to 1985 and so on to 2016 to 2020, then from 2021: ten columns
    // with no gap.
    const int start = 5 * (currentYear / 5) - 40;
    std::vector<StatBand> bands;
    bands.push_back({QStringLiteral("%1年之前").arg(start), std::nullopt, start});
    for (int i = 1; i <= 8; ++i) {
        const int first = start + 5 * i - 4, last = start + 5 * i;
        bands.push_back({QStringLiteral("%1至%2").arg(first).arg(last), first, last});
    }
    bands.push_back({QStringLiteral("%1年之后").arg(start + 40), start + 41, std::nullopt});
    return BandColumns(bands);
}

std::vector<StatColumn> EducationColumns(const QStringList &levels)
{
    std::vector<StatColumn> columns;
    for (int i = 0; i < levels.size(); ++i) {
        // Each level is bound under its position, zzxl0, zzxl1 and so on, so no two columns share
        // a parameter name.
        const QString p = QStringLiteral("zzxl%1").arg(i);
        columns.push_back({levels.at(i), QStringLiteral("ZZXL=:%1").arg(p), {{p, levels.at(i)}}});
    }
    return columns;
}

std::vector<StatColumn> FormBySexColumns(const QStringList &forms)
{
    std::vector<StatColumn> columns;
    for (int i = 0; i < forms.size(); ++i) {
        const QString p = QStringLiteral("ygxs%1").arg(i);
        // Forms A and B give A|男, A|女, B|男, B|女 and then the three totals; :male and :female recur
        // across columns with the same values.
        for (const QString &sex : {kMale, kFemale}) {
            const QString s = sex == kMale ? QStringLiteral("male") : QStringLiteral("female");
            columns.push_back({forms.at(i) + QLatin1Char('|') + sex,
                               QStringLiteral("YGXS=:%1 and Sex=:%2").arg(p, s),
                               {{p, forms.at(i)}, {s, sex}}});
        }
    }
    columns.push_back({QStringLiteral("合计|男"), QStringLiteral("Sex=:male"), {{QStringLiteral("male"), kMale}}});
    columns.push_back({QStringLiteral("合计|女"), QStringLiteral("Sex=:female"), {{QStringLiteral("female"), kFemale}}});
    // Every staff member counts: an empty or another sex in a column of its own.
    columns.push_back({QStringLiteral("合计|其他"), QStringLiteral("coalesce(Sex,'') not in (:male,:female)"),
                       {{QStringLiteral("male"), kMale}, {QStringLiteral("female"), kFemale}}});
    return columns;
}

QString SeniorityExpression(const SqlDialect &d, const QString &dateField, int seniorityMode, bool monthsInMode0)
{
    const QString from = dateOrToday(d, dateField);
    const QString today = todayDate(d);
    const QString years = QStringLiteral("(%1-%2)").arg(d.year(today), d.year(from));
    // Both operands are integers: the division truncates toward zero on both databases.
    const QString wholeYears = QStringLiteral("(%1/12)").arg(d.monthsBetween(from, today));
    // Mode 0 gives months when monthsInMode0 is set, otherwise whole years like mode 3. Mode 1
    // compares calendar years only, so a start last December gives 1 a few weeks later, and mode 2
    // gives 2. Mode 3 divides the month count by 12, so 11 months give 0.
    switch (seniorityMode) {
    case 0:
        return monthsInMode0 ? d.monthsBetween(from, today) : wholeYears;
    case 1:
        return years;
    case 2:
        return QStringLiteral("(%1+1)").arg(years);
    case 3:
        return wholeYears;
    default:
        // Any other mode stops the statement build with a DbError instead of producing counts.
        throw DbError(QStringLiteral("工龄计算方式无效：%1").arg(seniorityMode));
    }
}

QString AgeExpression(const SqlDialect &d)
{
    // Counts calendar years, not birthdays: someone born in December counts a year older from
    // January, and a null S.CSRQ gives age 0.
    return QStringLiteral("(%1-%2)").arg(d.year(todayDate(d)), d.year(dateOrToday(d, QStringLiteral("S.CSRQ"))));
}

StatStatement BuildSummary(const SqlDialect &d, const SummaryQuery &query, const QString &state, const QDate &today,
                           int seniorityMode)
{
    StatStatement st;
    st.params.insert(QStringLiteral("state"), state);
    const QString value = valueExpression(d, query.value, seniorityMode);
    // Only the value expression uses :today, so None leaves it unbound.
    if (query.value != StatValue::None)
        st.params.insert(QStringLiteral("today"), today);

    const bool byDept = query.grouping.field.isEmpty();
    const QString name = byDept ? deptDisplay() : groupValue(QStringLiteral("S.") + query.grouping.field);
    // Departments group by level code but show deptDisplay; because Name is grouped too, two
    // departments sharing a level code stay two rows.
    const QString key = byDept ? QStringLiteral("D.LvCode") : name;

    QStringList terms{QStringLiteral("Name")};
    // Result columns are numbered from firstField: firstField 3 with two columns and rowTotal
    // gives f3, f4 and the total f5.
    int f = query.firstField;
    for (const StatColumn &c : query.columns) {
        terms << QStringLiteral("sum(case when %1 then 1 else 0 end) as f%2").arg(c.condition).arg(f++);
        // All column parameters go into one map, so columns must agree on any name they share.
        for (auto it = c.params.cbegin(); it != c.params.cend(); ++it)
            st.params.insert(it.key(), it.value());
    }
    if (query.rowTotal)
        terms << QStringLiteral("count(*) as f%1").arg(f);

    // Departments by level code; coded values in the order of their code table.
    const CodeOrder order = byDept ? CodeOrder() : codeOrder(query.grouping.field, st);
    const bool coded = !order.keys.isEmpty();
    // The inner select gives the staff fields the unqualified names the column conditions use.
    // OKey and OId join the group keys without splitting groups, since each value joins one code
    // row. Staff with a missing department have a null GKey and sort last.
    st.sql = QStringLiteral("select %1 from (select %2 as GKey,%3 as Name,%4 as v,S.ZZXL as ZZXL,S.YGXS as YGXS,"
                            "S.Sex as Sex%5 from H_Staffer S%6 where S.State=:state%7) T group by GKey,Name%8 order by %9")
                 .arg(terms.join(QLatin1Char(',')), key, name, value,
                      coded ? QStringLiteral(",C.CCode as OKey,C.CId as OId") : QString(),
                      byDept ? QStringLiteral(" left join H_Depart D on S.DeptId=D.Id") : order.join,
                      d.subqueryFence(), coded ? QStringLiteral(",OKey,OId") : QString(),
                      byDept ? QStringLiteral("case when GKey is null then 1 else 0 end,GKey")
                             : codeOrderBy(QStringLiteral("GKey"), coded ? QStringLiteral("OKey") : QString(),
                                           QStringLiteral("OId")));
    return st;
}

const std::vector<CompositionItem> &CompositionItems()
{
    // BuildComposition dispatches on the names; only items reaching its generic branch use the
    // code, as an H_Staffer column.
    static const std::vector<CompositionItem> items = {
        {QStringLiteral("DeptLvCode"), QStringLiteral("部门")},  {QStringLiteral("Sex"), QStringLiteral("性别")},
        {QStringLiteral("HYZK"), QStringLiteral("婚姻状况")},    {QStringLiteral("NL"), QStringLiteral("年龄")},
        {QStringLiteral("ZZMM"), QStringLiteral("政治面目")},    {QStringLiteral("Minzu"), QStringLiteral("民族")},
        {QStringLiteral("ZZXL"), QStringLiteral("学历")},        {QStringLiteral("GL"), QStringLiteral("工龄")},
        {QStringLiteral("bdwgl"), QStringLiteral("本单位工龄")}, {QStringLiteral("YGXS"), QStringLiteral("用工形式")},
        {QStringLiteral("ZHICHENG"), QStringLiteral("技术职称")}, {QStringLiteral("XZJB"), QStringLiteral("行政级别")},
        {QStringLiteral("GZGW"), QStringLiteral("工作岗位")},    {QStringLiteral("GWLB"), QStringLiteral("岗位类别")},
        {QStringLiteral("JSDJ"), QStringLiteral("技术等级")},    {QStringLiteral("GZJB"), QStringLiteral("工资级别")},
    };
    return items;
}

StatStatement BuildComposition(const SqlDialect &d, const CompositionItem &item, const QString &state,
                               const QDate &today, int seniorityMode)
{
    StatStatement st;
    st.params.insert(QStringLiteral("state"), state);
    // Same grouping and order as BuildSummary's department grouping, with only the count.
    if (item.name == QStringLiteral("部门")) {
        st.sql = QStringLiteral("select Name as name,count(*) as sl from (select D.LvCode as GKey,%1 as Name "
                                "from H_Staffer S left join H_Depart D on S.DeptId=D.Id where S.State=:state%2) T "
                                "group by GKey,Name order by case when GKey is null then 1 else 0 end,GKey")
                     .arg(deptDisplay(), d.subqueryFence());
        return st;
    }
    if (item.name == QStringLiteral("年龄")) {
        static const std::vector<StatBand> bands = {
            {QStringLiteral("20>=年龄"), std::nullopt, 20},  {QStringLiteral("21<=年龄<=25"), 21, 25},
            {QStringLiteral("26<=年龄<=30"), 26, 30},        {QStringLiteral("31<=年龄<=35"), 31, 35},
            {QStringLiteral("36<=年龄<=40"), 36, 40},        {QStringLiteral("41<=年龄<=45"), 41, 45},
            {QStringLiteral("46<=年龄<=50"), 46, 50},        {QStringLiteral("51<=年龄<=55"), 51, 55},
            {QStringLiteral("56<=年龄<=60"), 56, 60},        {QStringLiteral("61<=年龄"), 61, std::nullopt},
        };
        // AgeExpression makes a missing birth date age 0, which lands in the first band.
        st.params.insert(QStringLiteral("today"), today);
        // One pass counts every band; then every band is a row, also one without staff, in
        // band order.
        QStringList sums, selects;
        for (int i = 0; i < int(bands.size()); ++i) {
            const QString p = QStringLiteral("band%1").arg(i);
            st.params.insert(p, bands[i].caption);
            // sum over no rows is NULL, so when no staff have that state every band still reads 0.
            sums << QStringLiteral("coalesce(sum(case when %1 then 1 else 0 end),0) as c%2")
                        .arg(bandCondition(QStringLiteral("v"), bands[i]))
                        .arg(i);
            // k keeps band order through the union; the caption enters as a parameter cast to a
            // text type.
            selects << QStringLiteral("select %1 as k,CAST(:%2 AS VARCHAR(20)) as name,c%1 as sl from A").arg(i).arg(p);
        }
        // A is one row of counts and each select reads one of them, so every band appears exactly
        // once, even an empty one.
        st.sql = QStringLiteral("with A as (select %1 from (select %2 as v from H_Staffer S where S.State=:state%3) T) "
                                "select name,sl from (%4) U order by k")
                     .arg(sums.join(QLatin1Char(',')), AgeExpression(d), d.subqueryFence(),
                          selects.join(QStringLiteral(" union all ")));
        return st;
    }
    if (item.name == QStringLiteral("工龄") || item.name == QStringLiteral("本单位工龄")) {
        // 工龄 counts from S.GZRQ and 本单位工龄 from S.RZRQ; in mode 0 the values are months, not years.
        const QString field = item.name == QStringLiteral("工龄") ? QStringLiteral("S.GZRQ") : QStringLiteral("S.RZRQ");
        // Grouping and ordering use the number, and it is cast to text only outside, since text
        // order would put 10 before 9; d.limit(800) follows the inner order by v.
        st.params.insert(QStringLiteral("today"), today);
        // Ordered by the number, then shown as text.
        st.sql = QStringLiteral("select CAST(v AS VARCHAR(20)) as name,sl from (select v,count(*) as sl from "
                                "(select %1 as v from H_Staffer S where S.State=:state%2) A group by v order by v%3) B "
                                "order by v")
                     .arg(SeniorityExpression(d, field, seniorityMode, true), d.subqueryFence(), d.limit(800));
        return st;
    }
    // Every other item reaches here, with its code as the H_Staffer column to group by.
    checkCode(item.code);
    const QString value = groupValue(QStringLiteral("S.") + item.code);
    const CodeOrder order = codeOrder(item.code, st);
    const bool coded = !order.keys.isEmpty();
    // When coded, C.CCode and C.CId join the group keys; each value has one of each, so groups do
    // not split.
    st.sql = QStringLiteral("select %1 as name,count(*) as sl from H_Staffer S%2 where S.State=:state group by %1%3 "
                            "order by %4")
                 .arg(value, order.join, coded ? QLatin1Char(',') + order.keys : QString(),
                      codeOrderBy(value, coded ? QStringLiteral("C.CCode") : QString(), QStringLiteral("C.CId")));
    return st;
}
