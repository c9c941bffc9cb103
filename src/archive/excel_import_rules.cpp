/*
 * Builds once the field lists of the three import tables and looks them up by name, ignoring case.
 * The three helpers each make a staged field of one read kind. makeTables lists the department,
 * staff and contract fields in staging order, with each field's default sheet column.
 * FindImportTable keeps that list in a function-local static built on its first call, so the
 * pointers it returns stay valid until the program ends. DefaultImportColumn searches the same
 * list for one field's column.
 */
#include "excel_import_rules.h"

namespace {

// A text field carries no date caption and keeps the default staged = true.
ImportField text(const char *name, int column)
{
    return {QString::fromLatin1(name), column, ImportValueKind::Text, {}};
}

// Only date fields carry a caption; the check puts it into the message for a cell that is no date.
ImportField date(const char *name, int column, const char *caption)
{
    return {QString::fromLatin1(name), column, ImportValueKind::Date, QString::fromUtf8(caption)};
}

ImportField number(const char *name, int column)
{
    return {QString::fromLatin1(name), column, ImportValueKind::Number, {}};
}

// The department and staff tables set newId, so each of their staging rows gets a new record
// identifier; the contract table does not.
QList<ImportTable> makeTables()
{
    // Departments: the columns of the department window's export.
    ImportTable depart{QStringLiteral("H_Depart"), QStringLiteral("H_Depart_Temp"), QStringLiteral("LvCode"),
                       QStringLiteral("列效验失败！层次编号不可为空！"),
                       {text("LvCode", 1), text("PLvCode", 2), text("Code", 3), text("Name", 4), text("FZRM", 5),
                        text("LXDH", 6), text("Czdh", 7), text("MyMemo", 8), number("YHPZB", 9)},
                       true};

    // Staff: the staff archive list with all its columns shown (its first is a running number).
    ImportTable staffer{QStringLiteral("H_Staffer"), QStringLiteral("H_Staffer_Temp"), QStringLiteral("Code"),
                        QStringLiteral("列效验失败！编号不可为空！"),
                        {text("Code", 2), text("Name", 3), text("Sex", 4), date("CSRQ", 5, "出生日期"),
                         text("IdCard", 6), text("State", 7), text("DeptCode", 8), text("HYZK", 10),
                         text("ZZMM", 11), text("Minzu", 12), text("OldAdd", 13), text("HKSZD", 14),
                         text("ZZXL", 15), text("BYXX", 16), text("SXZY", 17), date("BYRQ", 18, "毕业时间"),
                         date("GZRQ", 19, "参加工作时间"), date("RZRQ", 21, "入职时间"),
                         date("ZZRQ", 24, "转正日期"), date("LZRQ", 28, "离职日期"), date("TXRQ", 29, "退休日期"),
                         number("Syqx", 23), text("YGXS", 30), text("ZHICHENG", 31), text("GZGW", 32),
                         text("JTDZ", 33), text("TXDZ", 34), text("YZBM", 35), text("JTDH", 36), text("YDDH", 37),
                         text("BGDH", 38), text("Email", 39), text("XZJB", 25), text("GZJB", 26), text("JSDJ", 27),
                         text("FKYH", 40), text("XYKH", 41)},
                        true};
    // Adds Zdyxm1 to Zdyxm21 in sheet columns 42 to 62, right after XYKH in column 41. For
    // example, n = 1 gives Zdyxm1 at column 42 and n = 21 gives Zdyxm21 at column 62.
    for (int n = 1; n <= 21; ++n)
        staffer.fields << ImportField{QStringLiteral("Zdyxm%1").arg(n), 41 + n, ImportValueKind::Text, {}};
    // The list's 部门名称 beside the number: it tells apart departments that share a number.
    staffer.fields << ImportField{QStringLiteral("DeptName"), 9, ImportValueKind::Text, {}, false};

    // Contracts: the contract window's list with all its columns shown.
    ImportTable contracts{QStringLiteral("H_HTGL"), QStringLiteral("H_HTGL_Temp"), QStringLiteral("HTBH"),
                          QStringLiteral("列效验失败！合同编号不可为空！"),
                          {text("HTBH", 2), text("HTLX", 3), text("HTMC", 4), text("HTZT", 5),
                           text("StafferCode", 6), text("LYSCH", 13), text("SFCSHK", 14), text("SFBSMMTK", 22),
                           text("SFJZXZTK", 23), text("SFQRZ", 24), text("SFXB", 25), text("OldIdCard", 26),
                           text("MyMemo", 27), date("QDRQ", 15, "合同签订日期"), date("KSRQ", 16, "合同生效日期"),
                           date("SXRQ", 17, "合同结束日期"), date("FWKSRQ", 18, "服务开始日期"),
                           date("FWJSRQ", 19, "服务结束日期"), date("SYKSRQ", 20, "试用开始日期"),
                           date("SYJSRQ", 21, "试用结束日期")},
                          false};

    return {depart, staffer, contracts};
}

} // namespace

const ImportTable *FindImportTable(const QString &tableName)
{
    // The function-local static is initialised once, on the first call, and C++11 makes that
    // initialisation thread-safe. Every later call searches the same list, so a returned pointer
    // never dangles.
    static const QList<ImportTable> tables = makeTables();
    for (const ImportTable &t : tables) {
        // Matches ignoring case, so "h_staffer" finds H_Staffer. The first table whose name
        // matches is returned.
        if (t.table.compare(tableName, Qt::CaseInsensitive) == 0)
            return &t;
    }
    // Any name other than the three tables gives nullptr.
    return nullptr;
}

int DefaultImportColumn(const QString &tableName, const QString &field)
{
    // An unknown table or field falls through to 0, which ExcelImport reads as no column.
    if (const ImportTable *t = FindImportTable(tableName)) {
        for (const ImportField &f : t->fields) {
            if (f.name.compare(field, Qt::CaseInsensitive) == 0)
                return f.column;
        }
    }
    return 0;
}
