/*
 * Holds the nine reminder lists in one static table and turns a list and a date window into a
 * parameterised SQL statement. ReminderColumnOrigin decides for each column whether it comes from
 * the department join, the staff table or the list's record table. The caption lookup and the
 * statement builder both go through it, so a column's title, dictionary type and select expression
 * agree. MakeReminderStatement joins staff to departments, and to the record table when there is
 * one, and keeps only the department subtree by level-code prefix. It then adds the event's date
 * test and the state filter, binding every value.
 */
#include "reminder_lists.h"

#include "schema_tables.h"
#include "sql_dialect.h"

#include <QHash>

namespace {

// Empty pieces are dropped, so doubled spaces in a column list yield no empty field names.
QStringList words(const char *text)
{
    return QString::fromUtf8(text).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

// Titles that differ from the dictionary's captions; the others are the dictionary's.
const QHash<QString, QString> &captionOverrides()
{
    // Keys are lower case because ReminderColumnCaption lowers the field before looking it up, so
    // "Email" and "email" both find 邮箱.
    static const QHash<QString, QString> captions = {
        {QStringLiteral("code"), QStringLiteral("职员编号")},
        {QStringLiteral("name"), QStringLiteral("职员姓名")},
        {QStringLiteral("yddh"), QStringLiteral("手机")},
        {QStringLiteral("email"), QStringLiteral("邮箱")},
        {QStringLiteral("syqx"), QStringLiteral("试用期限[天]")},
        {QStringLiteral("htlx"), QStringLiteral("合同分类")},
    };
    return captions;
}

// Widths in digits by field; dates and anything else not listed take 10.
const QHash<QString, int> &columnDigits()
{
    // Keyed in lower case like the captions; ReminderColumnDigits lowers its argument, so
    // "DeptName" finds "deptname" and gets 16.
    static const QHash<QString, int> digits = {
        {QStringLiteral("code"), 10}, {QStringLiteral("name"), 9},  {QStringLiteral("sex"), 4},
        {QStringLiteral("deptname"), 16}, {QStringLiteral("syqx"), 6}, {QStringLiteral("yddh"), 12},
        {QStringLiteral("bgdh"), 12}, {QStringLiteral("jtdh"), 12}, {QStringLiteral("email"), 20},
        {QStringLiteral("htbh"), 10}, {QStringLiteral("htlx"), 8},  {QStringLiteral("htmc"), 16},
        {QStringLiteral("zzbh"), 10}, {QStringLiteral("zzmc"), 10}, {QStringLiteral("fzjg"), 16},
    };
    return digits;
}

} // namespace

const std::vector<ReminderList> &ReminderLists()
{
    // These state texts must match the 职员状态 values delivered to new databases, since
    // MakeReminderStatement compares a.State with them as they are written here.
    const QStringList leaving = {QStringLiteral("离职"), QStringLiteral("辞退")};
    const QStringList retiring = {QStringLiteral("离休"), QStringLiteral("退休"), QStringLiteral("病退")};
    // Lists 4, 6 and 7 do not ask for a joining date: their own date already picks the staff.
    static const std::vector<ReminderList> lists = {
        {"生日的职员", "SRZYADOQuery", "SRZYDBGridEh", "生日职员列表", ReminderEvent::Birthday, "", "", {},
         words("code name sex csrq DeptName YDDH BGDH JTDH Email"), "所属部门", "名", 4},
        {"到期的合同", "DQHTADOQuery", "DQHTDBGridEh", "到期的合同列表", ReminderEvent::DateColumn, "H_HTGL", "SXRQ", {},
         words("htbh htlx htmc code name sex csrq DeptName qdrq ksrq sxrq YDDH BGDH JTDH Email"), "部门名称", "个", 5},
        {"试用到期的职员", "SYDQADOQuery", "SYDQDBGridEh", "试用到期的职员列表", ReminderEvent::Probation, "", "", {},
         words("code name sex csrq DeptName rzrq syqx YDDH BGDH JTDH Email"), "所属部门", "名", 4},
        {"入职的职员", "RZZYADOQuery", "RZZYDBGridEh", "入职的职员列表", ReminderEvent::DateColumn, "", "RZRQ", {},
         words("code name sex csrq DeptName rzrq syqx YDDH BGDH JTDH Email"), "所属部门", "名", 4},
        {"转正的职员", "ZZZYADOQuery", "ZZZYDBGridEh", "转正的职员列表", ReminderEvent::DateColumn, "", "ZZRQ", {},
         words("code name sex csrq DeptName rzrq syqx zzrq YDDH BGDH JTDH Email"), "所属部门", "名", 4},
        {"签定的合同", "QDHTADOQuery", "QDHTDBGridEh", "签订的合同列表", ReminderEvent::DateColumn, "H_HTGL", "QDRQ", {},
         words("htbh htlx htmc code name sex csrq DeptName qdrq ksrq sxrq YDDH BGDH JTDH Email"), "部门名称", "个", 5},
        {"离职的职员", "LZZYADOQuery", "LZZYDBGridEh", "离职的职员列表", ReminderEvent::DateColumn, "", "LZRQ", leaving,
         words("code name sex csrq DeptName rzrq syqx lzrq YDDH BGDH JTDH Email"), "所属部门", "名", 4},
        {"退休的职员", "TXZYADOQuery", "txzyDBGridEh", "退休的职员列表", ReminderEvent::DateColumn, "", "TXRQ", retiring,
         words("code name sex csrq DeptName rzrq syqx TXRQ YDDH BGDH JTDH Email"), "所属部门", "名", 4},
        {"到期的证照", "DQZZADOQuery", "dqzzDBGridEh", "到期的证照列表", ReminderEvent::DateColumn, "H_GRZZ", "SXRQ", {},
         words("zzbh ZZMC sxrq code name sex csrq DeptName FZJG QDRQ YDDH BGDH JTDH Email"), "部门名称", "个", 5},
    };
    // The table is a function-local static built on the first call; later calls return the same
    // object. Its order is the tab order, because the dialog builds one tab per entry as it walks
    // this vector.
    return lists;
}

int ReminderColumnDigits(const QString &field)
{
    // Unlisted fields such as csrq or qdrq get 10 digits; the lookup is case-insensitive through
    // toLower, so "YDDH" gives 12.
    return columnDigits().value(field.toLower(), 10);
}

ReminderColumnSource ReminderColumnOrigin(const ReminderList &list, const QString &field)
{
    // DeptName belongs to neither the staff nor a record table: it is always the joined
    // department's Name, aliased so the result column keeps the dataset's field name.
    if (field.compare(QLatin1String("DeptName"), Qt::CaseInsensitive) == 0)
        return {QStringLiteral("H_Depart"), QStringLiteral("Name"), QStringLiteral("d.Name as DeptName")};
    const QString staffer = QStringLiteral("H_Staffer");
    // H_Staffer is checked before the record table, so a field H_Staffer defines is read through
    // alias a even in a list that joins a record table.
    if (FindField(staffer, field))
        return {staffer, field, QStringLiteral("a.") + field};
    // Any other field is taken from the list's record table under alias r: for a field H_Staffer
    // lacks, in a list whose recordTable is H_HTGL, this gives table H_HTGL and expression
    // r.<field>.
    return {QString::fromUtf8(list.recordTable), field, QStringLiteral("r.") + field};
}

QString ReminderColumnCaption(const ReminderList &list, const QString &field)
{
    // The DeptName title is set per list, 所属部门 or 部门名称, so it is checked before the shared
    // overrides.
    if (field.compare(QLatin1String("DeptName"), Qt::CaseInsensitive) == 0)
        return QString::fromUtf8(list.deptCaption);
    const QString caption = captionOverrides().value(field.toLower());
    if (!caption.isEmpty())
        return caption;
    // With no override, the dictionary caption of the column's source table is used; the bare
    // field name is the fallback when the dictionary has no entry or its caption is empty.
    const ReminderColumnSource origin = ReminderColumnOrigin(list, field);
    const FieldDef *f = FindField(origin.table, origin.column);
    return f && !f->caption.isEmpty() ? f->caption : field;
}

ReminderStatement MakeReminderStatement(const ReminderList &list, const SqlDialect &dialect, const QDate &from,
                                        const QDate &to, const QString &deptLvCode)
{
    ReminderStatement out;
    // a.Id is always the first select column, ahead of list.columns; buildList declares a matching
    // Id field first in each dataset.
    QStringList select = {QStringLiteral("a.Id")};
    for (const QString &field : list.columns)
        select << ReminderColumnOrigin(list, field).expression;
    // Staff join their department with an inner join, so a staff row whose DeptId matches no
    // H_Depart row never appears in any list.
    out.sql = QStringLiteral("select ") + select.join(QLatin1Char(','))
              + QStringLiteral(" from H_Staffer a inner join H_Depart d on d.Id=a.DeptId");
    const QString recordTable = QString::fromUtf8(list.recordTable);
    // Joining the record table yields one row per record, so a staff member with two contracts in
    // the window appears twice.
    if (!recordTable.isEmpty())
        out.sql += QStringLiteral(" inner join %1 r on r.StafferId=a.Id").arg(recordTable);
    out.sql += QStringLiteral(" where a.DeptLvCode like :DeptLvCode");
    // The trailing % makes this a prefix match: with deptLvCode "01" every department whose level
    // code starts with 01 is kept.
    out.params.insert(QStringLiteral("DeptLvCode"), deptLvCode + QLatin1Char('%'));

    // Both bounds go through dialect.date, so they compare as dates, and between includes both the
    // first and the last day.
    const QString window = QStringLiteral(" between %1 and %2")
                               .arg(dialect.date(QStringLiteral(":minDate")), dialect.date(QStringLiteral(":maxDate")));
    // Cleared only where the birthday branch adds no date placeholder, so that minDate and maxDate
    // are never bound without a matching placeholder in the SQL.
    bool datesUsed = true;
    QString order;
    switch (list.event) {
    case ReminderEvent::Birthday: {
        const QString birthday = QStringLiteral("a.CSRQ");
        out.sql += QStringLiteral(" and a.CSRQ is not null");
        // Only calendar years are compared: 20 December to 10 January of the next year gives 1
        // even though the window is three weeks long.
        const int years = to.year() - from.year();
        if (years == 0) {
            // Within one year, the birthday moved into from's year must fall inside the window.
            out.sql += QStringLiteral(" and ") + dialect.anniversary(birthday, QStringLiteral(":minYear")) + window;
            out.params.insert(QStringLiteral("minYear"), from.year());
        } else if (years == 1) {
            // The window crosses New Year: from `from` to the year's end, and up to `to` in the next.
            out.sql += QStringLiteral(" and (%1>=%2 or %3<=%4)")
                           .arg(dialect.anniversary(birthday, QStringLiteral(":minYear")),
                                dialect.date(QStringLiteral(":minDate")),
                                dialect.anniversary(birthday, QStringLiteral(":maxYear")),
                                dialect.date(QStringLiteral(":maxDate")));
            // Each half uses its own year. For 20 December to 10 January, a 25 December birthday
            // passes the first test and a 5 January birthday the second.
            out.params.insert(QStringLiteral("minYear"), from.year());
            out.params.insert(QStringLiteral("maxYear"), to.year());
        } else {
            // More than a year holds every birthday; a window that ends in an earlier year, none.
            if (years < 0)
                out.sql += QStringLiteral(" and 1=0");
            // This branch adds no date placeholders, so none are bound; years < 0 gets the
            // always-false 1=0 instead.
            datesUsed = false;
        }
        // By month and day of birth, so that January comes first also in a window across New Year.
        order = QStringLiteral(" order by %1,%2,a.Code").arg(dialect.month(birthday), dialect.day(birthday));
        break;
    }
    case ReminderEvent::Probation:
        // Probation ends Syqx days after RZRQ, or 90 days when Syqx is null. For example, a start
        // on 1 March with Syqx 30 falls in any window that contains 31 March.
        out.sql += QStringLiteral(" and a.RZRQ is not null and ")
                   + dialect.addDays(QStringLiteral("a.RZRQ"), QStringLiteral("coalesce(a.Syqx,90)")) + window;
        break;
    case ReminderEvent::DateColumn: {
        // The date column is resolved through ReminderColumnOrigin like a grid column, so it takes
        // alias a or r depending on which table defines it.
        const QString column = ReminderColumnOrigin(list, QString::fromUtf8(list.dateColumn)).expression;
        out.sql += QStringLiteral(" and ") + column + window;
        break;
    }
    }
    if (datesUsed) {
        out.params.insert(QStringLiteral("minDate"), from);
        out.params.insert(QStringLiteral("maxDate"), to);
    }
    if (!list.states.isEmpty()) {
        QStringList names;
        // Each state gets its own numbered placeholder: the retiring list binds three values into
        // in (:state0,:state1,:state2).
        for (qsizetype i = 0; i < list.states.size(); ++i) {
            names << QStringLiteral(":state%1").arg(i);
            out.params.insert(QStringLiteral("state%1").arg(i), list.states.at(i));
        }
        out.sql += QStringLiteral(" and a.State in (%1)").arg(names.join(QLatin1Char(',')));
    }
    // order is set only for birthdays; the other lists come back in whatever order the database
    // returns them.
    out.sql += order;
    return out;
}
