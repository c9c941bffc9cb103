/*
 * Builds the fixed table of eleven sub-record kinds on the first call of SubRecordKinds(), and
 * answers what the archive windows ask of each kind: the SQL that lists its rows, for all staff or
 * for one staff member, and which columns a grid shows for a variant. buildKinds makes each row
 * with a local lambda from a tab caption, a short name, an order field and a column list built by
 * plain and suggesting. It then patches, by index, the rows that differ for the query twin or the
 * transfer list. The table is a function-local static, so every caller shares one const copy.
 */
#include "sub_record_kinds.h"

namespace {

QList<SubRecordColumn> plain(const char *fields)
{
    // Splits a comma-separated field list into plain columns in the same order: "KSRQ,JSRQ" gives
    // two columns with no suggestions and no department flag. Nothing is trimmed, so blanks around
    // a comma would stay in the field name.
    QList<SubRecordColumn> columns;
    for (const QString &f : QString::fromLatin1(fields).split(QLatin1Char(',')))
        columns << SubRecordColumn{f, {}, false};
    return columns;
}

// The same columns with one of them offering suggestions.
QList<SubRecordColumn> suggesting(QList<SubRecordColumn> columns, const char *field, const QStringList &items)
{
    // The field text is compared exactly, case included. A field absent from the list changes
    // nothing, and the columns come back as a changed copy.
    for (SubRecordColumn &c : columns)
        if (c.field == QLatin1String(field))
            c.suggestions = items;
    return columns;
}

QList<SubRecordKind> buildKinds()
{
    // The table is always "H_" plus the short name, so "GZJL" reads H_GZJL. A null prefix falls
    // back to the name, while work history passes "gzjl". The caption is decoded as UTF-8 for its
    // Chinese text; the other texts are Latin-1.
    const auto kind = [](const char *tab, const char *name, const char *order, const char *prefix,
                         QList<SubRecordColumn> columns) {
        SubRecordKind k;
        k.tab = QString::fromUtf8(tab);
        k.name = QString::fromLatin1(name);
        k.table = QStringLiteral("H_") + k.name;
        k.orderBy = QString::fromLatin1(order);
        k.buttonPrefix = QString::fromLatin1(prefix ? prefix : name);
        k.columns = std::move(columns);
        return k;
    };
    QList<SubRecordColumn> transfers = plain("DDRQ,DqbmName,DHBMName,DQZW,DHZW,DDYY,JBRY");
    // Indexes 1 and 2 are DqbmName and DHBMName in the field string above, the department names
    // before and after a transfer. Reordering that string means moving these indexes too.
    transfers[1].department = transfers[2].department = true;

    // The row order is the tab order, and the indexes used below rely on it: 0 work history, 2
    // social relations, 3 contracts, 4 transfers. TransferKindIndex returns 4 by hand, so it must
    // follow any move of the transfer row.
    QList<SubRecordKind> kinds = {
        kind("工作经历", "GZJL", "KSRQ", "gzjl", plain("KSRQ,JSRQ,Dwmc,DEPT,ZHWU,MyMemo")),
        kind("教育经历", "JYJL", "KSRQ", nullptr, plain("KSRQ,JSRQ,School,sxzy,MyMemo")),
        kind("社会关系", "SHGX", "Id", nullptr,
             suggesting(plain("Name,shgx,CSRQ,GZDW,LXDH,MyMemo"), "shgx",
                        {QStringLiteral("妻子"), QStringLiteral("丈夫"), QStringLiteral("父亲"),
                         QStringLiteral("母亲"), QStringLiteral("儿子"), QStringLiteral("女儿")})),
        kind("劳动合同", "HTGL", "QDRQ", nullptr,
             suggesting(plain("HTBH,HTLX,HTMC,QDRQ,KSRQ,SXRQ,LYSCH,HTZT,FWKSRQ,FWJSRQ,SYKSRQ,SYJSRQ,SFQRZ,"
                              "SFCSHK,SFBSMMTK,SFJZXZTK,SFXB,OldIdCard,MyMemo,QDDW,DWDB"),
                        "HTLX", {QStringLiteral("固定期"), QStringLiteral("临时期")})),
        kind("调动记录", "DDJL", "DDRQ", nullptr, transfers),
        kind("考核记录", "KPJL", "KHRQ", nullptr, plain("KHRQ,KHLX,KHQJ,KHNR,KHJG,KHPJ,KHR")),
        kind("培训记录", "PXJL", "KSRQ", nullptr, plain("PXMC,PXNR,PXJG,KSRQ,JSRQ,PXFY,PXCJ,MyMemo")),
        kind("奖惩记录", "JCJL", "SXRQ", nullptr,
             suggesting(plain("JCFL,JCNR,JCJE,QFRQ,SXRQ,BZRY,CXRQ,CXYY"), "JCFL",
                        {QStringLiteral("奖励"), QStringLiteral("处罚")})),
        kind("证照列表", "GRZZ", "", nullptr, plain("ZZMC,ZZBH,FZJG,QDRQ,SXRQ,MyMemo")),
        kind("职称评定", "ZCPD", "QDRQ", nullptr,
             plain("Name,QDRQ,SPZW,PYRQ,DQRQ,PYDW,WYQK,WYTGRQ,JSJQK,JSJTGRQ")),
        kind("体检记录", "TJJL", "TJRQ", nullptr, plain("Tjrq,Tjyy,Tjqk")),
    };
    // The query twin lists contracts and transfers in its own order, with the units of a transfer.
    kinds[3].queryColumns = plain("HTBH,HTLX,HTMC,QDRQ,KSRQ,SXRQ,QDDW,DWDB,LYSCH,SFCSHK,SFQRZ,FWKSRQ,FWJSRQ,"
                                  "SYKSRQ,SYJSRQ,SFBSMMTK,SFJZXZTK,SFXB,OldIdCard,MyMemo");
    kinds[4].queryColumns = plain("DDRQ,DQDW,DHDW,DQBM,DHBM,DQZW,DHZW,DDYY,JBRY");
    // In the query twin, work history and social relations sort on their first six columns; every
    // other kind keeps the default of five.
    kinds[0].queryTitleButtons = kinds[2].queryTitleButtons = 6;
    // The transfer list holds only what its grid and the move need; DQDW and DHDW stay as they are.
    kinds[4].boundFields = QString::fromLatin1("DDRQ,DQBM,DHBM,DQZW,DHZW,DDYY,JBRY,Id,StafferId,MyMemo")
                               .split(QLatin1Char(','));
    return kinds;
}

} // namespace

QString SubRecordKind::sql() const
{
    QString s = QStringLiteral("Select * from ") + table;
    // With an empty orderBy the order clause is left out; the licence list (GRZZ) gives "Select *
    // from H_GRZZ".
    if (!orderBy.isEmpty())
        s += QStringLiteral(" order by ") + orderBy;
    return s;
}

QString SubRecordKind::stafferSql() const
{
    // :StafferId is a named bind parameter, which the caller sets before the query runs.
    QString s = QStringLiteral("Select * from ") + table + QStringLiteral(" where StafferId=:StafferId");
    if (!orderBy.isEmpty())
        s += QStringLiteral(" order by ") + orderBy;
    return s;
}

const QList<SubRecordColumn> &SubRecordKind::columnsFor(ArchiveVariant variant) const
{
    // Only the Query variant of a kind with its own list takes queryColumns. Here only contracts
    // and transfers have one, so all other cases get `columns`.
    return variant == ArchiveVariant::Query && !queryColumns.isEmpty() ? queryColumns : columns;
}

const QList<SubRecordKind> &SubRecordKinds()
{
    // Built on first use; C++ makes the initialisation of a function-local static thread-safe.
    static const QList<SubRecordKind> kinds = buildKinds();
    return kinds;
}

int TransferKindIndex()
{
    // Hard-coded to the fifth row of buildKinds' list, so it must match that order.
    return 4;
}
