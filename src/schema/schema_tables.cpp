/*
 * Builds the schema's table definitions once and answers questions about them. buildTables
 * assembles, in a fixed order, the system tables, H_Staffer, H_Depart, the eleven sub-record
 * tables, the attribute tables and the Excel staging tables. The staging tables are made last
 * because copyOf copies their columns from the finished staff, department and contract
 * definitions. SchemaTables keeps the list in a function-local static that is never changed
 * afterwards, so the pointers that FindTable and FindField hand out stay valid for the whole run.
 * InstallSchemaTypeHints registers lookups for type, text size, caption and decimal scale, all
 * derived from these same definitions.
 */
#include "schema_tables.h"

#include "type_hints.h"

#include <QHash>

#include <algorithm>

namespace {

// A sized text column. The size is counted in characters, and a codeCategory of 0 means no code
// list feeds the column.
FieldDef text(const char *name, int size, const char *caption = "", int codeCategory = 0)
{
    FieldDef f;
    f.name = QString::fromUtf8(name);
    f.type = FieldType::Text;
    f.size = size;
    f.caption = QString::fromUtf8(caption);
    f.codeCategory = codeCategory;
    return f;
}

// For non-text kinds; size stays 0, so the size hint provider below reports 0 for these columns.
FieldDef typed(const char *name, FieldType type, const char *caption = "")
{
    FieldDef f;
    f.name = QString::fromUtf8(name);
    f.type = type;
    f.caption = QString::fromUtf8(caption);
    return f;
}

FieldDef date(const char *name, const char *caption = "")
{
    return typed(name, FieldType::Date, caption);
}

// Takes the definition by value and returns a marked copy. CreateTableStatements turns the flag
// into NOT NULL PRIMARY KEY for every kind except AutoKey.
FieldDef key(FieldDef f)
{
    f.primaryKey = true;
    return f;
}

// Record identifiers made by NewId.
FieldDef recordId(const char *name = "Id")
{
    // A 20-character text with no caption; without an argument the column is named Id.
    return text(name, 20);
}

FieldDef autoKey()
{
    // Always named Id. DeclaredType already puts PRIMARY KEY into the type of an AutoKey, so the
    // key flag adds nothing more to its statement.
    return key(typed("Id", FieldType::AutoKey));
}

// A staging column carries the target column of the same name (the spelling may differ).
FieldDef copyOf(const TableDef &target, const char *name)
{
    // The name must exist in target. The copy keeps type, size, caption and code category, takes
    // the staging spelling (for example "PYJM" for a staging column copied from H_Staffer's PyJm),
    // and drops the key flag because staging tables have no key.
    const FieldDef *source = target.field(QString::fromUtf8(name));
    Q_ASSERT(source);
    FieldDef f = *source;
    f.name = QString::fromUtf8(name);
    f.primaryKey = false;
    return f;
}

// Every sub-record table opens with its own auto key, then the 20-character StafferId that holds
// an H_Staffer Id. StafferId is indexed so that one staff member's rows are found quickly, and the
// memo, when asked for, is always the last column.
TableDef subRecordTable(const char *name, QList<FieldDef> columns, bool withMemo)
{
    TableDef t;
    t.name = QString::fromUtf8(name);
    t.fields << autoKey() << recordId("StafferId");
    t.fields << columns;
    if (withMemo)
        t.fields << text("MyMemo", 250, "备注");
    t.indexes << QStringLiteral("StafferId");
    return t;
}

void systemTables(QList<TableDef> &out)
{
    out << TableDef{QStringLiteral("S_CZRYB"),
                    {key(recordId()), text("Code", 20, "登录编号"), text("Name", 20, "操作员"), text("Pass", 40),
                     text("DeptLvCode", 20, "管辖部门"), text("MyFlag", 50), typed("MyTag", FieldType::Integer)},
                    {},
                    {}};
    out << TableDef{QStringLiteral("S_FunctionList"),
                    {key(text("Id", 10)), text("Name", 60, "功能模块"), text("Code", 20), text("BarCode", 20),
                     typed("Xtbs", FieldType::SmallInt)},
                    {},
                    {}};
    // The row number is 32-bit: a 16-bit counter would run out after 32767 rights rows.
    out << TableDef{QStringLiteral("S_CZRYFunction"),
                    {autoKey(), recordId("RYId"), text("FId", 10), typed("XTbs", FieldType::SmallInt),
                     typed("CZQX", FieldType::SmallInt, "操作权限")},
                    {QStringLiteral("RYId")},
                    {}};
    out << TableDef{QStringLiteral("S_XTCS"), {key(typed("CSBH", FieldType::Integer)), text("CSSZ", 200)}, {}, {}};
    out << TableDef{QStringLiteral("S_DMMC"),
                    {key(typed("Id", FieldType::SmallInt)), text("Name", 20, "代码分类"),
                     typed("Xtbs", FieldType::SmallInt)},
                    {},
                    {}};
    // Code lists: DMFL is the category number that FieldDef::codeCategory refers to, indexed
    // because lists are read one category at a time.
    out << TableDef{QStringLiteral("S_DMDZB"),
                    {autoKey(), typed("DMFL", FieldType::Integer), text("CODE", 20, "编号"), text("Name", 50, "名称")},
                    {QStringLiteral("DMFL")},
                    {}};
    out << TableDef{QStringLiteral("S_SJDRGZ"),
                    {key(text("Id", 10)), text("TabelName", 20), text("ZDMC", 20), text("ZDMS", 20, "字段名称"),
                     typed("DRLH", FieldType::Integer, "对应列号")},
                    {},
                    {}};
    // Neither a key nor an index, so duplicate rows are accepted.
    out << TableDef{QStringLiteral("S_Temp"),
                    {typed("id", FieldType::SmallInt), text("Code", 50), text("Name", 50),
                     typed("State", FieldType::SmallInt)},
                    {},
                    {}};
}

TableDef stafferTable()
{
    TableDef t;
    t.name = QStringLiteral("H_Staffer");
    t.fields = {
        key(recordId()),
        text("Code", 20, "职工编号"),
        text("IdCard", 20, "身份证号"),
        text("Name", 20, "职工姓名"),
        // A 20-character name has 20 initials.
        text("PyJm", 20, "拼音简码"),
        date("CSRQ", "出生日期"),
        text("Sex", 10, "性别"),
        recordId("DeptId"),
        text("DeptLvCode", 20),
        text("HYZK", 20, "婚姻状况", 3),
        text("ZZMM", 20, "政治面目", 2),
        text("OldAdd", 50, "籍贯"),
        text("HKSZD", 100, "户籍"),
        text("Minzu", 20, "民族", 1),
        text("GZGW", 20, "工作岗位", 12),
        text("GWLB", 20),
        text("YGXS", 20, "用工形式", 15),
        text("ZHICHENG", 20, "技术职称", 11),
        text("XZJB", 20, "行政级别", 9),
        text("JSDJ", 20, "技术等级", 14),
        text("GZJB", 20, "工资级别", 10),
        text("JTDZ", 100, "家庭地址"),
        text("TXDZ", 100, "通信地址"),
        text("YZBM", 10, "邮政编码"),
        text("JTDH", 20, "家庭电话"),
        text("YDDH", 20, "手机电话"),
        text("BGDH", 20, "办公电话"),
        text("Email", 50, "Email"),
        text("ZZXL", 20, "最终学历", 4),
        text("BYXX", 50, "毕业学校"),
        text("SXZY", 20, "所学专业", 5),
        date("BYRQ", "毕业时间"),
        date("GZRQ", "参加工作"),
        date("TXRQ", "退休日期"),
        date("RZRQ", "入职日期"),
        typed("Syqx", FieldType::Integer, "试用期限"),
        date("LZRQ", "离职日期"),
        date("ZZRQ", "转正日期"),
        text("WorkType", 20),
        text("XYKH", 30, "银行卡号"),
        text("FKYH", 20, "发卡银行", 21),
        date("HTQDRQ"),
        date("HTDQRQ"),
        text("GRJL", 1024, "工作简历"),
        text("GZYJ", 1024, "主要业绩"),
        text("JSTC", 512, "技术特长"),
        typed("Lefthand", FieldType::Blob),
        typed("Righthand", FieldType::Blob),
    };
    // An attribute option may be 250 characters long, so the attribute columns hold as much.
    for (int n = 1; n <= 21; ++n) {
        // Built with an empty name and then renamed, because the name and caption depend on n: n =
        // 7 gives Zdyxm7 and 自定义属性7.
        FieldDef f = text("", 250);
        f.name = QStringLiteral("Zdyxm%1").arg(n);
        f.caption = QStringLiteral("自定义属性%1").arg(n);
        t.fields << f;
    }
    // These come after the 21 attribute columns, which fixes the column order of CREATE TABLE.
    t.fields << text("MyMemo", 500, "备注") << text("State", 20, "状态", 6) << typed("MyTag", FieldType::Integer)
             << text("MyFlag", 50) << typed("Photo", FieldType::Blob) << typed("RState", FieldType::Integer);
    // One staff member a number, also when two clerks save at once (the import merges on it).
    t.uniqueIndexes << QStringLiteral("Code");
    t.indexes << QStringLiteral("DeptId");
    // A prefix index: CreateTableStatements adds varchar_pattern_ops on the server so that LIKE
    // 'prefix%' on this column can use it.
    t.prefixIndexes << QStringLiteral("DeptLvCode");
    return t;
}

TableDef departTable()
{
    TableDef t;
    t.name = QStringLiteral("H_Depart");
    t.fields = {key(recordId()),
                text("LvCode", 20, "层次号码"),
                text("PLvCode", 20, "父层次号"),
                text("Code", 20, "部门编号"),
                text("Name", 80, "部门名称"),
                text("FZRM", 20, "负责人"),
                text("LXDH", 20, "联系电话"),
                text("Czdh", 20, "传真电话"),
                text("MyMemo", 250, "备注"),
                typed("YHPZB", FieldType::Decimal, "办公耗材领用指标"),
                typed("MyTag", FieldType::Integer),
                text("MyFlag", 50)};
    // Prefix index for LIKE 'prefix%' searches on the level code, made the same way as the one on
    // H_Staffer.DeptLvCode.
    t.prefixIndexes << QStringLiteral("LvCode");
    return t;
}

void subRecordTables(QList<TableDef> &out)
{
    // The order here is the order of the tables in SchemaTables. Columns with a fourth argument,
    // such as HTLX (17) or KHLX (18), draw their values from that S_DMDZB category.
    out << subRecordTable("H_GZJL",
                          {date("KSRQ", "开始时间"), date("JSRQ", "结束时间"), text("Dwmc", 50, "单位名称"),
                           text("DEPT", 20, "部门名称"), text("ZHWU", 20, "职务")},
                          true);
    out << subRecordTable("H_JYJL",
                          {date("KSRQ", "开始时间"), date("JSRQ", "结束时间"), text("School", 50, "学校名称"),
                           text("sxzy", 30, "班级专业")},
                          true);
    out << subRecordTable("H_SHGX",
                          {text("Name", 10, "姓名"), text("shgx", 10, "关系"), date("CSRQ", "出生日期"),
                           text("GZDW", 50, "工作单位"), text("LXDH", 20, "联系电话")},
                          true);
    out << subRecordTable("H_HTGL",
                          {text("HTBH", 20, "合同编号"), text("HTLX", 20, "合同类型", 17), text("HTMC", 50, "合同名称"),
                           date("QDRQ", "签订日期"), date("KSRQ", "生效日期"), date("SXRQ", "失效日期"),
                           text("LYSCH", 30, "养老手册编号"), text("HTZT", 20, "合同状况", 41),
                           date("FWKSRQ", "服务开始日期"), date("FWJSRQ", "服务结束日期"),
                           date("SYKSRQ", "试用开始日期"), date("SYJSRQ", "试用结束日期"),
                           text("SFQRZ", 10, "是否全日制"), text("SFCSHK", 10, "是否城市户口"),
                           text("SFBSMMTK", 10, "是否保守商业秘密条款"), text("SFJZXZTK", 10, "是否有竞业限制约定"),
                           text("SFXB", 10, "是否协保"), text("OldIdCard", 20, "初始身份证号码"),
                           text("QDDW", 50, "签订单位"), text("DWDB", 20, "单位代表")},
                          true);
    out << subRecordTable("H_DDJL",
                          {date("DDRQ", "调动日期"), text("DQBM", 30, "调前部门"), text("DHBM", 30, "调后部门"),
                           text("DQDW", 50, "调前单位"), text("DHDW", 50, "调后单位"), text("DQZW", 20, "调前职务"),
                           text("DHZW", 20, "调后职务"), text("DDYY", 250, "调动原因"), text("JBRY", 20, "经办人")},
                          true);
    out << subRecordTable("H_KPJL",
                          {date("KHRQ", "考核日期"), text("KHLX", 20, "考核类型", 18), text("KHQJ", 20, "考核期间", 19),
                           text("KHNR", 50, "考核内容"), text("KHJG", 20, "考核结果", 20), text("KHPJ", 250, "考核评价"),
                           text("KHR", 30, "考核人")},
                          false);
    out << subRecordTable("H_PXJL",
                          {text("PXMC", 30, "培训名称"), text("PXNR", 180, "培训内容"), text("PXJG", 50, "培训机构"),
                           date("KSRQ", "开始日期"), date("JSRQ", "结束日期"), typed("PXFY", FieldType::Float, "培训费"),
                           text("PXCJ", 20, "结业成绩")},
                          true);
    out << subRecordTable("H_JCJL",
                          {text("JCFL", 10, "奖惩分类"), text("JCNR", 100, "奖惩内容"),
                           typed("JCJE", FieldType::Float, "奖惩金额"), date("QFRQ", "签发日期"),
                           date("SXRQ", "生效日期"), text("BZRY", 10, "批准人"), date("CXRQ", "撤销日期"),
                           text("CXYY", 100, "撤销原因")},
                          false);
    out << subRecordTable("H_GRZZ",
                          {text("ZZMC", 20, "证照名称"), text("ZZBH", 20, "证照编号"), text("FZJG", 50, "发证机构"),
                           date("QDRQ", "取得日期"), date("SXRQ", "失效日期")},
                          true);
    out << subRecordTable("H_ZCPD",
                          {text("Name", 20, "职称"), date("QDRQ", "取得日期"), text("SPZW", 20, "受聘技术职务"),
                           date("PYRQ", "聘用起始日期"), date("DQRQ", "聘用结束日期"), text("PYDW", 50, "聘用单位"),
                           text("WYQK", 20, "职称外语"), date("WYTGRQ", "外语通过日期"), text("JSJQK", 20, "职称计算机"),
                           date("JSJTGRQ", "计算机通过日期")},
                          true);
    out << subRecordTable("H_TJJL",
                          {date("Tjrq", "体检日期"), text("Tjyy", 30, "体检医院"), text("Tjqk", 250, "体检结果")},
                          false);
}

void attributeTables(QList<TableDef> &out)
{
    // The attribute names. The Id is a 16-bit number, and the options below point back to it
    // through SxId.
    out << TableDef{QStringLiteral("H_StafferSX"),
                    {key(typed("Id", FieldType::SmallInt, "属性序号")), text("Name", 100, "属性名称"),
                     typed("Sfqy", FieldType::Integer, "是否启用")},
                    {},
                    {}};
    // Options are up to 250 characters, the same width as H_Staffer's Zdyxm columns that store a
    // chosen option.
    out << TableDef{QStringLiteral("H_StafferSXXX"),
                    {autoKey(), typed("SxId", FieldType::Integer), text("Name", 250, "选项内容")},
                    {QStringLiteral("SxId")},
                    {}};
}

// The staging tables of the Excel import: no key, no index.
void stagingTables(QList<TableDef> &out, const TableDef &staffer, const TableDef &depart, const TableDef &contracts)
{
    // Department staging columns copied from H_Depart, in import order.
    TableDef d{QStringLiteral("H_Depart_Temp"), {}, {}, {}};
    for (const char *name : {"id", "lvcode", "plvcode", "code", "name", "fzrm", "lxdh", "czdh", "Mymemo", "YHPZB"})
        d.fields << copyOf(depart, name);
    out << d;

    TableDef s{QStringLiteral("H_Staffer_Temp"), {}, {}, {}};
    for (const char *name : {"id", "Code", "Name", "PYJM", "Sex", "CSRQ", "IdCard", "State"})
        s.fields << copyOf(staffer, name);
    // Not a staff column: the import's department number, made fresh here, so it is not copied
    // from H_Staffer.
    s.fields << text("DeptCode", 20, "部门编号");
    for (const char *name : {"HYZK", "ZZMM", "Minzu", "OldAdd", "HKSZD", "ZZXL", "BYXX", "SXZY", "BYRQ", "GZRQ",
                             "RZRQ", "ZZRQ", "LZRQ", "TXRQ", "Syqx", "YGXS", "ZHICHENG", "GZGW", "JTDZ", "TXDZ",
                             "YZBM", "JTDH", "YDDH", "BGDH", "Email", "XZJB", "GZJB", "JSDJ", "FKYH", "XYKH"})
        s.fields << copyOf(staffer, name);
    for (int n = 1; n <= 21; ++n)
        s.fields << copyOf(staffer, QStringLiteral("Zdyxm%1").arg(n).toUtf8().constData());
    s.fields << copyOf(staffer, "DeptId") << copyOf(staffer, "DeptLvCode");
    out << s;

    TableDef c{QStringLiteral("H_HTGL_Temp"), {}, {}, {}};
    for (const char *name : {"HTBH", "HTLX", "HTMC", "HTZT"})
        c.fields << copyOf(contracts, name);
    // The contract's staff number, a fresh column that H_HTGL does not have.
    c.fields << text("StafferCode", 20, "职工编号");
    for (const char *name : {"LYSCH", "SFCSHK", "SFBSMMTK", "SFJZXZTK", "SFQRZ", "SFXB", "OldIdCard", "MyMemo", "QDRQ",
                             "KSRQ", "SXRQ", "FWKSRQ", "FWJSRQ", "SYKSRQ", "SYJSRQ", "StafferId"})
        c.fields << copyOf(contracts, name);
    out << c;
}

// The order matters: staffer and depart must exist as values before stagingTables, and H_HTGL must
// already be in the list when it is looked up.
QList<TableDef> buildTables()
{
    QList<TableDef> tables;
    systemTables(tables);
    const TableDef staffer = stafferTable();
    const TableDef depart = departTable();
    tables << staffer << depart;
    subRecordTables(tables);
    // subRecordTables always adds H_HTGL, so the search finds it before the iterator is
    // dereferenced. The definition is copied by value, so later appends to the list do not affect
    // it.
    const TableDef contracts = *std::find_if(tables.cbegin(), tables.cend(),
                                             [](const TableDef &t) { return t.name == QLatin1String("H_HTGL"); });
    attributeTables(tables);
    stagingTables(tables, staffer, depart, contracts);
    return tables;
}

// SmallInt and AutoKey both map to Int, and Decimal maps to Double like Float; every enum value
// has a case.
QMetaType::Type metaTypeOf(FieldType type)
{
    switch (type) {
    case FieldType::Text:
        return QMetaType::QString;
    case FieldType::Integer:
    case FieldType::SmallInt:
    case FieldType::AutoKey:
        return QMetaType::Int;
    case FieldType::Float:
    case FieldType::Decimal:
        return QMetaType::Double;
    case FieldType::Date:
        return QMetaType::QDate;
    case FieldType::Blob:
        return QMetaType::QByteArray;
    }
    return QMetaType::UnknownType;
}

} // namespace

QMetaType::Type FieldMetaType(FieldType type)
{
    return metaTypeOf(type);
}

const QList<TableDef> &SchemaTables()
{
    // Built on the first call only; C++ makes the initialisation of this static run once, even
    // when the first calls come from several threads at the same time.
    static const QList<TableDef> tables = buildTables();
    return tables;
}

const TableDef *FindTable(const QString &name)
{
    // The type hints ask for every column the data layer reads: look tables up by hash.
    static const QHash<QString, const TableDef *> byName = [] {
        // Keys are lower-cased, so "h_staffer" and "H_Staffer" find the same table; the pointers
        // point into the static list.
        QHash<QString, const TableDef *> h;
        for (const TableDef &t : SchemaTables())
            h.insert(t.name.toLower(), &t);
        return h;
    }();
    // An unknown table name gives nullptr.
    return byName.value(name.toLower(), nullptr);
}

const FieldDef *FindField(const QString &table, const QString &field)
{
    const TableDef *t = FindTable(table);
    // Null when either the table or the field is unknown.
    return t ? t->field(field) : nullptr;
}

void InstallSchemaTypeHints()
{
    // Field name (lower case) -> its type where every table agrees, UnknownType where they differ.
    static const QHash<QString, QMetaType::Type> byName = [] {
        // Example: "Name" is Text in every table, so it maps to QString. "Id" is Text in S_CZRYB
        // but AutoKey, and so Int, in the sub-record tables, so it becomes UnknownType and stays
        // so, because UnknownType differs from every later type.
        QHash<QString, QMetaType::Type> h;
        for (const TableDef &t : SchemaTables()) {
            for (const FieldDef &f : t.fields) {
                const QString k = f.name.toLower();
                const QMetaType::Type type = metaTypeOf(f.type);
                const auto it = h.constFind(k);
                if (it == h.constEnd())
                    h.insert(k, type);
                else if (it.value() != type)
                    h.insert(k, QMetaType::UnknownType);
            }
        }
        return h;
    }();
    // Without a table only the name-wide agreement is known. With a table the exact column
    // decides, and an unknown table or column gives UnknownType.
    setTypeHintProvider([](const QString &table, const QString &field) {
        if (table.isEmpty())
            return byName.value(field.toLower(), QMetaType::UnknownType);
        const FieldDef *f = FindField(table, field);
        return f ? metaTypeOf(f->type) : QMetaType::UnknownType;
    });
    setSizeHintProvider([](const QString &table, const QString &field) {
        // Characters of a text column; 0 for other kinds and for unknown columns.
        const FieldDef *f = FindField(table, field);
        return (f && f->type == FieldType::Text) ? f->size : 0;
    });
    // Field name (lower case) -> its caption where every table that has it agrees, else empty.
    static const QHash<QString, QString> captionByName = [] {
        // An empty caption also counts as a value: "Name" is 操作员 in S_CZRYB and 职工姓名 in H_Staffer,
        // so a lookup by name alone gives empty.
        QHash<QString, QString> h;
        for (const TableDef &t : SchemaTables()) {
            for (const FieldDef &f : t.fields) {
                const QString k = f.name.toLower();
                const auto it = h.constFind(k);
                if (it == h.constEnd())
                    h.insert(k, f.caption);
                else if (it.value() != f.caption)
                    h.insert(k, QString());
            }
        }
        return h;
    }();
    setCaptionHintProvider([](const QString &table, const QString &field) {
        // As with types, a table-less lookup falls back to the name-wide map.
        if (table.isEmpty())
            return captionByName.value(field.toLower());
        const FieldDef *f = FindField(table, field);
        return f ? f->caption : QString();
    });
    setScaleHintProvider([](const QString &table, const QString &field) {
        // Scale 2 for NUMERIC(18,2) columns (here only H_Depart.YHPZB and nothing else), and -1
        // for every other column and for unknown names.
        const FieldDef *f = FindField(table, field);
        return (f && f->type == FieldType::Decimal) ? 2 : -1;   // NUMERIC(18,2)
    });
}
