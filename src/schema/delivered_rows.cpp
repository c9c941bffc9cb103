/*
 * Writes the rows every new database starts with: system parameters, code categories and their
 * values, import column rules, 21 custom attribute slots, the menu functions, and an administrator
 * with a right to each function. Each group is a table defined in code and written through a
 * TableInserter. Its ids are built by zero-padding positions, so the same definitions always yield
 * the same ids. InsertDeliveredRows runs the groups in a fixed order; the functions come before
 * the administrator, whose rights are built from the ids insertFunctions returns.
 */
#include "delivered_rows.h"

#include "schema_tables.h"
#include "table_inserter.h"
#include "text_helpers.h"

#include <QList>
#include <QStringList>

#include <algorithm>

namespace {

// id is written to S_DMMC.Id and to S_DMDZB.DMFL, and each value's code is its 1-based position in
// values, padded to two digits.
struct Category {
    int id;
    const char *name;
    QStringList values;
};

// Converts each UTF-8 literal, keeping the order and any duplicates.
QStringList utf8List(std::initializer_list<const char *> items)
{
    QStringList out;
    for (const char *s : items)
        out << QString::fromUtf8(s);
    return out;
}

// Ids are written exactly as given and need not be consecutive. Values get codes 01, 02, … in list
// order, so reordering a list renumbers its codes.
QList<Category> codeCategories()
{
    return {
        {1, "民族",
         utf8List({"汉族", "蒙古族", "回族", "藏族", "维吾尔族", "苗族", "彝族", "壮族", "布依族", "朝鲜族",
                   "满族", "侗族", "瑶族", "白族", "土家族", "哈尼族", "哈萨克族", "傣族", "黎族", "傈僳族",
                   "佤族", "畲族", "高山族", "拉祜族", "水族", "东乡族", "纳西族", "景颇族", "柯尔克孜族", "土族",
                   "达斡尔族", "仫佬族", "羌族", "布朗族", "撒拉族", "毛南族", "仡佬族", "锡伯族", "阿昌族",
                   "普米族", "塔吉克族", "怒族", "乌孜别克族", "俄罗斯族", "鄂温克族", "德昂族", "保安族",
                   "裕固族", "京族", "塔塔尔族", "独龙族", "鄂伦春族", "赫哲族", "门巴族", "珞巴族", "基诺族"})},
        {2, "政治面目",
         utf8List({"中共党员", "中共预备党员", "共青团员", "民革党员", "民盟盟员", "民建会员", "民进会员",
                   "农工党党员", "致公党党员", "九三学社社员", "台盟盟员", "无党派人士", "群众"})},
        {3, "婚姻状况", utf8List({"未婚", "已婚", "离异", "丧偶"})},
        {4, "最终学历",
         utf8List({"博士研究生", "硕士研究生", "大学本科", "大学专科", "中专", "技校", "高中", "初中", "小学"})},
        {5, "所学专业",
         utf8List({"计算机科学与技术", "软件工程", "电子信息工程", "通信工程", "机械设计制造及其自动化",
                   "电气工程及其自动化", "土木工程", "会计学", "财务管理", "工商管理", "人力资源管理", "市场营销",
                   "法学", "汉语言文学", "英语", "行政管理", "国际经济与贸易"})},
        // Other windows compare staff states with these texts (reminders, statistics).
        {6, "职员状态", utf8List({"在职", "离职", "辞退", "离休", "退休", "病退"})},
        {9, "行政级别", utf8List({"办事员", "科员", "副科级", "正科级", "副处级", "正处级", "副局级", "正局级"})},
        {10, "工资级别", utf8List({"一级", "二级", "三级", "四级", "五级", "六级", "七级", "八级", "九级", "十级"})},
        {11, "技术职称",
         utf8List({"技术员", "助理工程师", "工程师", "高级工程师", "正高级工程师", "助理会计师", "会计师",
                   "高级会计师", "助理经济师", "经济师", "高级经济师", "助理讲师", "讲师"})},
        {12, "工作岗位",
         utf8List({"总经理", "副总经理", "部门经理", "部门副经理", "主管", "专员", "工程师", "技术员", "会计",
                   "出纳", "文员", "销售代表", "操作工", "司机"})},
        {14, "技术等级", utf8List({"初级工", "中级工", "高级工", "技师", "高级技师"})},
        {15, "用工形式", utf8List({"正式工", "合同工", "劳务派遣", "临时工", "实习生", "返聘"})},
        {17, "合同类型",
         utf8List({"固定期限", "无固定期限", "以完成一定工作任务为期限", "劳务合同", "实习协议"})},
        {18, "考核类型", utf8List({"年度考核", "季度考核", "月度考核", "试用期考核", "专项考核"})},
        {19, "考核期间", utf8List({"第一季度", "第二季度", "第三季度", "第四季度", "上半年", "下半年", "全年"})},
        {20, "考核结果", utf8List({"优秀", "良好", "合格", "基本合格", "不合格"})},
        {21, "发卡银行",
         utf8List({"中国工商银行", "中国农业银行", "中国银行", "中国建设银行", "交通银行", "招商银行",
                   "中国邮政储蓄银行", "兴业银行", "中信银行", "浦发银行", "民生银行", "光大银行"})},
        {41, "合同状况", utf8List({"履行中", "已续签", "已到期", "已解除", "已终止"})},
    };
}

// Xtbs of a function shown in the rights grid and applied at login.
constexpr int FunctionShown = 1;

// code and barCode are stored as given; barCode is empty where an entry has none.
struct Function {
    const char *name;
    const char *code;
    const char *barCode;
};

// The function items of the main menu, group by group in menu order; login, password, exit,
// help and about work without a right.
QList<QList<Function>> functionGroups()
{
    // The group's position and the item's position within it form the id: the fifth item of the
    // third group, 本单位工龄结构报表, gets 0305. Moving an item therefore changes its id and the
    // administrator's right that refers to it.
    return {
        {{"组织机构管理", "m_zzjggl", ""},
         {"职员档案管理", "m_zydagl", "b_zgdagl"},
         {"职员合同管理", "m_zyhtgl", ""},
         {"职员培训管理", "m_zypxgl", ""},
         {"职员考核管理", "m_zykhgl", ""},
         {"职员奖惩管理", "m_zyjcgl", ""},
         {"职称评定管理", "m_zcpdgl", ""},
         {"职员调动管理", "m_zyddgl", ""},
         {"职员体检管理", "m_Zytjgl", ""},
         {"人事工作提醒", "m_rcgztx", "b_rcgztx"}},
        {{"职员档案查询", "m_zydacx", "b_ZGDACX"},
         {"职员合同查询", "m_zyhtcx", ""},
         {"职员培训查询", "m_zypxcx", ""},
         {"职员考核查询", "m_zykhcx", ""},
         {"职员奖惩查询", "m_zyjccx", ""},
         {"职称评定查询", "m_zcpdcx", ""},
         {"职员调动查询", "m_zyddcx", ""},
         {"职员体检查询", "m_zytjcx", ""}},
        {{"职员构成分析", "m_zygcfx", "b_gcfx"},
         {"职员构成分布汇总表", "m_zyfbhzb", "b_zyfb"},
         {"参加工作时间汇总表", "m_zygzhz", ""},
         {"职员工龄结构汇总表", "m_zygljghzb", ""},
         {"本单位工龄结构报表", "m_bdwgljghzb", "b_gljg"},
         {"职员年龄结构汇总表", "m_zynljghzb", "b_nljghzb"},
         {"职员文化程度汇总表", "m_zywhcdhzb", "b_zywhcd"}},
        {{"操作人员管理", "m_czygl", ""},
         {"系统参数设置", "m_xtcssz", ""},
         {"档案属性设置", "m_dazdyxmsz", ""},
         {"基础代码维护", "m_jcdmwh", ""},
         {"数据初始与清理", "m_csqlwh", ""},
         {"数据备份与恢复", "m_DbBackUp", ""}},
    };
}

// The two constructors let the table mix char literals with the built Zdyxm names.
struct ImportRule {
    ImportRule(const char *f, int c) : field(QString::fromLatin1(f)), column(c) {}
    ImportRule(const QString &f, int c) : field(f), column(c) {}
    QString field;
    int column;
};

// Default sheet columns of the three importable tables: the columns of the windows' lists.
QList<QPair<QString, QList<ImportRule>>> importRules()
{
    // column is the sheet column number; numbers 1, 9, 20 and 22 have no rule in this list.
    QList<ImportRule> staffer = {
        {"Code", 2},      {"Name", 3},      {"Sex", 4},       {"CSRQ", 5},      {"IdCard", 6},   {"State", 7},
        {"DeptCode", 8},  {"HYZK", 10},     {"ZZMM", 11},     {"Minzu", 12},    {"OldAdd", 13},  {"HKSZD", 14},
        {"ZZXL", 15},     {"BYXX", 16},     {"SXZY", 17},     {"BYRQ", 18},     {"GZRQ", 19},    {"RZRQ", 21},
        {"Syqx", 23},     {"ZZRQ", 24},     {"XZJB", 25},     {"GZJB", 26},     {"JSDJ", 27},    {"LZRQ", 28},
        {"TXRQ", 29},     {"YGXS", 30},     {"ZHICHENG", 31}, {"GZGW", 32},     {"JTDZ", 33},    {"TXDZ", 34},
        {"YZBM", 35},     {"JTDH", 36},     {"YDDH", 37},     {"BGDH", 38},     {"Email", 39},   {"FKYH", 40},
        {"XYKH", 41},
    };
    // Zdyxm1 to Zdyxm21 follow XYKH at column 41 and take columns 42 to 62.
    for (int n = 1; n <= 21; ++n)
        staffer.append({QStringLiteral("Zdyxm%1").arg(n), 41 + n});
    // Table order gives the table part of each rule id: H_Depart 01, H_Staffer 02, H_HTGL 03.
    return {
        {QStringLiteral("H_Depart"),
         {{"LvCode", 1}, {"PLvCode", 2}, {"Code", 3}, {"Name", 4}, {"FZRM", 5}, {"LXDH", 6}, {"Czdh", 7},
          {"MyMemo", 8}, {"YHPZB", 9}}},
        {QStringLiteral("H_Staffer"), staffer},
        {QStringLiteral("H_HTGL"),
         {{"HTBH", 2},    {"HTLX", 3},    {"HTMC", 4},     {"HTZT", 5},     {"StafferCode", 6}, {"LYSCH", 13},
          {"SFCSHK", 14}, {"QDRQ", 15},   {"KSRQ", 16},    {"SXRQ", 17},    {"FWKSRQ", 18},     {"FWJSRQ", 19},
          {"SYKSRQ", 20}, {"SYJSRQ", 21}, {"SFBSMMTK", 22}, {"SFJZXZTK", 23}, {"SFQRZ", 24},     {"SFXB", 25},
          {"OldIdCard", 26}, {"MyMemo", 27}}},
    };
}

// Captions of the two sheet-only columns, which are no column of their table.
QString ruleCaption(const QString &table, const QString &field)
{
    if (field == QLatin1String("DeptCode"))
        return QStringLiteral("部门编号");
    if (field == QLatin1String("StafferCode"))
        return QStringLiteral("职工编号");
    // Every other rule field must be in the dictionary; in a release build a missing one falls
    // back to its own name instead of asserting.
    const FieldDef *f = FindField(table, field);
    Q_ASSERT(f);
    return f ? f->caption : field;
}

// A custom staff attribute slot that is in use, with the options offered for it.
struct Attribute {
    int id;
    const char *name;
    QStringList options;
};

// Only slots 1 to 4 get names and options; insertAttributes writes placeholders for the other
// slots up to 21.
QList<Attribute> attributesInUse()
{
    return {
        {1, "血型", utf8List({"A型", "B型", "O型", "AB型", "其他"})},
        {2, "身高", utf8List({"160厘米以下", "160-170厘米", "170-180厘米", "180厘米以上"})},
        {3, "特长", utf8List({"文艺", "体育", "书法", "外语", "驾驶", "计算机"})},
        {4, "健康状况", utf8List({"健康", "良好", "一般", "较差"})},
    };
}

void insertParameters(Database &db)
{
    // Each row pairs a parameter number with its value, and every value is stored as text.
    TableInserter xtcs(db, QStringLiteral("S_XTCS"), {QStringLiteral("CSBH"), QStringLiteral("CSSZ")});
    const QList<QPair<int, QString>> rows = {
        {0, QStringLiteral("1")},                       // open the reminders at start
        {1, QStringLiteral("1")},                       // seniority by calendar years
        {90, QStringLiteral("示范单位")},               // organisation name
        {91, QStringLiteral("Quendrel 软件工作室")},
        {92, QStringLiteral("https://quendrel.example.com")},
        {93, QStringLiteral("010-62345678  400-800-6123")},
        {94, QStringLiteral("support@quendrel.example.com")},
    };
    for (const auto &r : rows)
        xtcs.insert({{QStringLiteral("CSBH"), r.first}, {QStringLiteral("CSSZ"), r.second}});
}

void insertCodes(Database &db)
{
    // S_DMMC gets one row per category, always with Xtbs 1; S_DMDZB gets one row per value, keyed
    // by category id and code.
    TableInserter dmmc(db, QStringLiteral("S_DMMC"), {QStringLiteral("Id"), QStringLiteral("Name"), QStringLiteral("Xtbs")});
    TableInserter dmdzb(db, QStringLiteral("S_DMDZB"), {QStringLiteral("DMFL"), QStringLiteral("CODE"), QStringLiteral("Name")});
    for (const Category &c : codeCategories()) {
        dmmc.insert({{QStringLiteral("Id"), c.id}, {QStringLiteral("Name"), QString::fromUtf8(c.name)}, {QStringLiteral("Xtbs"), 1}});
        // Codes restart at 01 in each category: 汉族 is 01 in category 1, and 未婚 is 01 in category
        // 3.
        for (int i = 0; i < c.values.size(); ++i)
            dmdzb.insert({{QStringLiteral("DMFL"), c.id},
                          {QStringLiteral("CODE"), ZeroPad(i + 1, 2)},
                          {QStringLiteral("Name"), c.values.at(i)}});
    }
}

// Returns the ids in insertion order, so insertAdmin can grant a right for each one.
QStringList insertFunctions(Database &db)
{
    TableInserter functions(db, QStringLiteral("S_FunctionList"),
                            {QStringLiteral("Id"), QStringLiteral("Name"), QStringLiteral("Code"),
                             QStringLiteral("BarCode"), QStringLiteral("Xtbs")});
    QStringList ids;
    const auto groups = functionGroups();
    for (int g = 0; g < groups.size(); ++g) {
        for (int i = 0; i < groups.at(g).size(); ++i) {
            const Function &f = groups.at(g).at(i);
            const QString id = ZeroPad(g + 1, 2) + ZeroPad(i + 1, 2);
            functions.insert({{QStringLiteral("Id"), id},
                              {QStringLiteral("Name"), QString::fromUtf8(f.name)},
                              {QStringLiteral("Code"), QString::fromUtf8(f.code)},
                              {QStringLiteral("BarCode"), QString::fromUtf8(f.barCode)},
                              {QStringLiteral("Xtbs"), FunctionShown}});
            ids << id;
        }
    }
    return ids;
}

void insertImportRules(Database &db)
{
    TableInserter rules(db, QStringLiteral("S_SJDRGZ"),
                        {QStringLiteral("Id"), QStringLiteral("TabelName"), QStringLiteral("ZDMC"),
                         QStringLiteral("ZDMS"), QStringLiteral("DRLH")});
    const auto tables = importRules();
    for (int t = 0; t < tables.size(); ++t) {
        const QString &table = tables.at(t).first;
        const QList<ImportRule> &list = tables.at(t).second;
        for (int i = 0; i < list.size(); ++i) {
            const QString &field = list.at(i).field;
            // Ids follow the same scheme as the functions: Name, the second H_Staffer rule, gets
            // 0202, and its caption comes from ruleCaption.
            rules.insert({{QStringLiteral("Id"), ZeroPad(t + 1, 2) + ZeroPad(i + 1, 2)},
                          {QStringLiteral("TabelName"), table},
                          {QStringLiteral("ZDMC"), field},
                          {QStringLiteral("ZDMS"), ruleCaption(table, field)},
                          {QStringLiteral("DRLH"), list.at(i).column}});
        }
    }
}

void insertAttributes(Database &db)
{
    TableInserter sx(db, QStringLiteral("H_StafferSX"), {QStringLiteral("Id"), QStringLiteral("Name"), QStringLiteral("Sfqy")});
    TableInserter sxxx(db, QStringLiteral("H_StafferSXXX"), {QStringLiteral("SxId"), QStringLiteral("Name")});
    const QList<Attribute> inUse = attributesInUse();
    // Every slot from 1 to 21 gets an H_StafferSX row. A slot with no definition gets a numbered
    // name with Sfqy 0, so slot 5 becomes 自定义项目5.
    for (int n = 1; n <= 21; ++n) {
        // Slots are matched by id, so the order of attributesInUse does not matter.
        const auto it = std::find_if(inUse.cbegin(), inUse.cend(), [n](const Attribute &a) { return a.id == n; });
        if (it == inUse.cend()) {
            sx.insert({{QStringLiteral("Id"), n},
                       {QStringLiteral("Name"), QStringLiteral("自定义项目%1").arg(n)},
                       {QStringLiteral("Sfqy"), 0}});
            continue;
        }
        sx.insert({{QStringLiteral("Id"), n}, {QStringLiteral("Name"), QString::fromUtf8(it->name)}, {QStringLiteral("Sfqy"), 1}});
        // Options are stored only for defined slots, each linked to its slot by SxId.
        for (const QString &option : it->options)
            sxxx.insert({{QStringLiteral("SxId"), n}, {QStringLiteral("Name"), option}});
    }
}

void insertAdmin(Database &db, const QStringList &functionIds)
{
    // A fixed identifier of the record-identifier shape, so every new database has the same one.
    const QString adminId = QStringLiteral("20010100000000000001");
    // DeptLvCode is set to the root level code, so the administrator's department prefix covers
    // the whole tree.
    TableInserter operators(db, QStringLiteral("S_CZRYB"),
                            {QStringLiteral("Id"), QStringLiteral("Code"), QStringLiteral("Name"),
                             QStringLiteral("DeptLvCode")});
    // Pass stays NULL: the empty password, to be changed at the first login.
    operators.insert({{QStringLiteral("Id"), adminId},
                      {QStringLiteral("Code"), QStringLiteral("Admin")},
                      {QStringLiteral("Name"), QStringLiteral("系统管理员")},
                      {QStringLiteral("DeptLvCode"), RootDeptLvCode()}});
    TableInserter rights(db, QStringLiteral("S_CZRYFunction"),
                         {QStringLiteral("RYId"), QStringLiteral("FId"), QStringLiteral("XTbs"), QStringLiteral("CZQX")});
    // One right per function id, each with CZQX 1.
    for (const QString &id : functionIds)
        rights.insert({{QStringLiteral("RYId"), adminId},
                       {QStringLiteral("FId"), id},
                       {QStringLiteral("XTbs"), FunctionShown},   // the function's Xtbs, copied
                       {QStringLiteral("CZQX"), 1}});
}

} // namespace

QString RootDeptLvCode()
{
    // The level code of the top of the department tree, which the delivered administrator is
    // given.
    return QStringLiteral("01");
}

void InsertDeliveredRows(Database &db)
{
    insertParameters(db);
    insertCodes(db);
    insertImportRules(db);
    insertAttributes(db);
    // insertFunctions runs as the argument, before insertAdmin, which needs the ids it returns.
    insertAdmin(db, insertFunctions(db));
}
