/*
 * Fills a new database with a reproducible demo organisation: a fixed department tree, a
 * hand-written list of staff, and optionally random extra staff, each with a set of dependent
 * records. All randomness comes from one generator that is seeded in the constructor and reseeded
 * before the synthetic staff, so every run with the same day of creation writes the same rows.
 * writeDepartments must run first, because it fills m_depts. makeProfile, writeStaffer and
 * writeSubRecords index m_depts by a staffer's department number and advance its running numbers.
 * Dates are kept as day offsets from the day of creation; writeStaffer writes the H_Staffer row,
 * then writeSubRecords writes the rows that point to it by StafferId.
 */
#include "demo_data_writer.h"

#include "delivered_rows.h"
#include "schema_tables.h"
#include "text_helpers.h"

#include <QDateTime>
#include <QHash>

#include <algorithm>
#include <iterator>

namespace {

// Days per year, with leap days ignored; every span in years is multiplied by it, so an age of 30
// is an offset of 10950 days.
constexpr int Year = 365;
const char *const OrgName = "示范单位";
const char *const MailDomain = "@shifan.example.com";

QString u(const char *text)
{
    return QString::fromUtf8(text);
}

QStringList utf8List(std::initializer_list<const char *> items)
{
    QStringList out;
    for (const char *s : items)
        out << QString::fromUtf8(s);
    return out;
}

// Every column but the automatic key: a row leaves out what it does not set (NULL).
QStringList insertColumns(const QString &table)
{
    QStringList out;
    for (const FieldDef &f : FindTable(table)->fields)
        if (f.type != FieldType::AutoKey)
            out << f.name;
    return out;
}

// Record identifiers of the NewId shape, "yyMMddhhmmsszzz" and five digits, made from a fixed
// stamp and a running number so that every new database gets the same ones.
QString fixedId(const QDateTime &base, qint64 msecs, int tail)
{
    // Worked example: base 2015-03-02 08:30 UTC, msecs 1000 and tail 10001 give "150302083001000"
    // followed by "10001". The modulo keeps only the last five digits of larger tails, so 123456
    // becomes "23456".
    return base.addMSecs(msecs).toString(QStringLiteral("yyMMddhhmmsszzz")) + ZeroPad(tail % 100000, 5);
}

// kind selects the lists in postsOf, titlesOf and majorsOf and the skills table in writeStaffer,
// so it must stay within 0 to 3. A PersonSeed's dept is an index into DeptDefs, so the order of
// the entries is part of the data. writeSubRecords reads index 0 as the director, index 2 as the
// HR head, and indices 1 and 7 as transfer origins.
struct DeptDef {
    const char *lvCode;
    const char *name;
    const char *head;
    int kind;
    const char *phone;
    double quota;
};

// The demo tree: the root and its departments; 技术中心 has two departments of its own.
const DeptDef DeptDefs[] = {
    {"", "示范单位", "罗建国", 0, "010-62345600", 0},
    {"01", "行政部", "张伟", 0, "010-62345601", 3000},
    {"02", "人力资源部", "林晓燕", 0, "010-62345602", 1500},
    {"03", "财务部", "唐丽华", 1, "010-62345603", 2000},
    {"04", "技术中心", "梁志强", 2, "010-62345604", 0},
    {"0401", "研发部", "梁志强", 2, "010-62345641", 5000},
    {"0402", "测试部", "冯国庆", 2, "010-62345642", 2500},
    {"05", "市场营销部", "曾志刚", 3, "010-62345605", 4000.5},
};

// weight is a relative frequency; the six weights sum to 100, so each weight is a percentage.
// graduationAge sets both the graduation offset and the kind of school.
struct Education {
    const char *level;
    int graduationAge;
    int weight;
};

// The order matters: index 2 is the fallback whenever a drawn level does not fit the staff
// member's age.
const Education Educations[] = {
    {"博士研究生", 29, 3}, {"硕士研究生", 25, 15}, {"大学本科", 22, 45},
    {"大学专科", 21, 20}, {"中专", 18, 8},        {"高中", 18, 9},
};

// region becomes the first six characters of the identity card number; a region beginning with
// "11" counts as native to Beijing in writeStaffer.
struct Place {
    const char *region;
    const char *native;
    const char *household;
};

const Place Places[] = {
    {"110108", "北京", "北京市海淀区"},         {"110105", "北京", "北京市朝阳区"},
    {"120101", "天津", "天津市和平区"},         {"130602", "河北保定", "河北省保定市竞秀区"},
    {"370102", "山东济南", "山东省济南市历下区"}, {"410105", "河南郑州", "河南省郑州市金水区"},
    {"320102", "江苏南京", "江苏省南京市玄武区"}, {"420106", "湖北武汉", "湖北省武汉市武昌区"},
    {"510104", "四川成都", "四川省成都市锦江区"}, {"210102", "辽宁沈阳", "辽宁省沈阳市和平区"},
    {"330106", "浙江杭州", "浙江省杭州市西湖区"}, {"140105", "山西太原", "山西省太原市小店区"},
};

struct Street {
    const char *street;
    const char *postcode;
};

const Street Streets[] = {
    {"北京市海淀区学院路", "100083"},   {"北京市海淀区中关村大街", "100080"},
    {"北京市朝阳区望京西路", "100102"}, {"北京市西城区西直门南大街", "100035"},
    {"北京市丰台区富丰路", "100070"},   {"北京市昌平区回龙观西大街", "102208"},
};

// days counts both the first and the last day, so the end date is start + days - 1.
struct Training {
    const char *name;
    const char *content;
    const char *institution;
    int days;
    double fee;
};

const Training Trainings[] = {
    {"新员工入职培训", "公司概况、规章制度与企业文化", "示范单位人力资源部", 2, 0},
    {"安全生产培训", "安全生产法规、消防知识与应急演练", "北京市安全生产培训中心", 1, 300},
    {"项目管理培训", "项目计划、进度控制与风险管理", "北京华夏管理咨询有限公司", 3, 2800},
    {"财务软件应用培训", "财务软件总账、报表模块操作", "北京用友财务软件培训中心", 2, 1200},
    {"商务礼仪培训", "商务接待礼仪与沟通技巧", "北京卓越企业管理培训学校", 1, 600},
    {"软件测试技术培训", "自动化测试工具与测试用例设计", "北京软件测试技术培训中心", 5, 3500},
    {"C++高级编程培训", "现代C++语言特性与Qt界面开发", "北京软件人才培训中心", 5, 4200},
};

struct RewardPenalty {
    const char *kind;
    const char *content;
    double amount;
};

const RewardPenalty RewardsPenalties[] = {
    {"奖励", "年度先进工作者", 2000}, {"奖励", "优秀员工", 1000}, {"奖励", "合理化建议奖", 500},
    {"处罚", "违反考勤制度，通报批评", 200}, {"处罚", "工作失误造成损失，警告", 500},
};

// Only the first entry has a validity period. It is therefore the only certificate that gets an
// expiry date (SXRQ), and it is the one forced for seeds that pin a certificate expiry.
struct Certificate {
    const char *name;
    const char *issuer;
    int validYears;   // 0: no expiry
};

const Certificate Certificates[] = {
    {"机动车驾驶证", "北京市公安局公安交通管理局", 6}, {"会计专业技术资格证", "财政部", 0},
    {"英语六级证书", "教育部考试中心", 0},             {"职业资格证书", "人力资源和社会保障部", 0},
    {"软件设计师证书", "工业和信息化部", 0},
};

// Each character is one surname; randomName picks exactly one character.
const char *const Surnames = "王李张刘陈杨黄赵吴周徐孙马朱胡郭何高林罗郑梁谢宋唐许韩冯邓曹彭曾肖田董袁潘于蒋蔡余杜叶程苏"
                             "魏吕丁任沈姚卢姜崔钟谭陆汪范金石廖贾夏韦付方白邹孟熊秦邱江尹薛段雷侯龙史陶黎贺顾毛郝龚邵万"
                             "钱严武戴莫孔向汤";
// Given-name characters; randomName appends one or two of them.
const char *const MaleGiven = "伟强磊军洋勇杰涛明超刚建文辉力国志宇鹏浩晨凯斌波宁林峰飞俊帆亮成东海华";
const char *const FemaleGiven = "芳娜敏静丽艳娟秀霞平桂英华玉萍红兰佳欣雪梅琴云莉颖晓慧丹宁林";

using Seed = DemoDataWriter::PersonSeed;

// Fields not set here keep their PersonSeed defaults, so the optional date pins stay empty unless
// a caller sets them.
Seed person(const char *name, bool male, int dept, const char *post)
{
    Seed s;
    s.name = u(name);
    s.male = male;
    s.dept = dept;
    s.post = u(post);
    return s;
}

// The demo staff. A few pin dates around the day of creation so that every reminder list and
// every staff state has something to show.
QList<Seed> demoPeople()
{
    // dept is an index into DeptDefs. Nobody is placed at index 0 or 4, because those entries have
    // departments under them. Positive pinned offsets lie in the future and negative ones in the
    // past, counted in days from the day of creation.
    QList<Seed> people;
    // 行政部
    people << person("罗建国", true, 1, "总经理") << person("张伟", true, 1, "部门经理");
    Seed s = person("王芳", false, 1, "文员");
    s.birthdayIn = 3;
    people << s;
    // A pinned certificate expiry makes writeSubRecords issue the first certificate kind with this
    // expiry date.
    s = person("马超", true, 1, "司机");
    s.certificateExpiresIn = 11;
    people << s;
    people << person("朱红", false, 1, "文员");
    s = person("胡军", true, 1, "专员");
    s.joinedIn = -75;   // probation of 90 days ends in 15 days
    people << s;
    // 人力资源部
    people << person("林晓燕", false, 2, "部门经理");
    // contractEndsIn fixes the end of the current contract, and writeSubRecords counts the
    // contract terms back from it.
    s = person("李娜", false, 2, "专员");
    s.contractEndsIn = 6;
    people << s;
    people << person("郭燕", false, 2, "专员");
    // A state date in the future keeps the person in the leaving state while endRef stays 0, so
    // the records run up to today.
    s = person("何勇", true, 2, "专员");
    s.state = u("离职");
    s.stateIn = 5;
    people << s;
    people << person("谢玉兰", false, 2, "文员");
    // 财务部
    s = person("唐丽华", false, 3, "部门经理");
    s.birthdayIn = 9;
    people << s;
    people << person("陈静", false, 3, "会计");
    s = person("孙丽", false, 3, "出纳");
    s.contractEndsIn = 14;
    people << s;
    s = person("邓秀英", false, 3, "会计");
    s.state = u("退休");
    s.stateIn = -420;
    people << s;
    s = person("曹建华", true, 3, "会计");
    s.state = u("辞退");
    s.stateIn = -40;
    people << s;
    // 研发部
    people << person("梁志强", true, 5, "部门经理") << person("刘洋", true, 5, "工程师") << person("杨磊", true, 5, "工程师");
    s = person("黄强", true, 5, "工程师");
    s.birthdayIn = 17;
    people << s;
    s = person("周杰", true, 5, "工程师");
    s.certificateExpiresIn = 20;
    people << s;
    people << person("徐明", true, 5, "技术员");
    // A future retirement date: with a male retirement age of 60, the birth offset is 12 - 21900 -
    // 0..29 days, so the computed age is 59.
    s = person("高峰", true, 5, "工程师");
    s.state = u("退休");
    s.stateIn = 12;
    people << s;
    people << person("宋海涛", true, 5, "工程师") << person("许文斌", true, 5, "技术员");
    // A join date 10 days ahead: lastDay is then before joining, so no assessments, trainings or
    // examination are written.
    s = person("韩雪梅", false, 5, "工程师");
    s.joinedIn = 10;
    people << s;
    // 测试部
    people << person("冯国庆", true, 6, "主管");
    s = person("赵敏", false, 6, "工程师");
    s.contractEndsIn = 23;
    people << s;
    people << person("吴霞", false, 6, "技术员");
    s = person("彭美玲", false, 6, "技术员");
    s.state = u("病退");
    s.stateIn = -800;
    people << s;
    s = person("田伟东", true, 6, "工程师");
    s.birthdayIn = 26;
    people << s;
    people << person("蒋文杰", true, 6, "技术员");
    // 市场营销部
    people << person("曾志刚", true, 7, "部门经理") << person("郑小红", false, 7, "销售代表");
    s = person("肖红梅", false, 7, "销售代表");
    s.state = u("离休");
    s.stateIn = -3000;
    people << s;
    people << person("董丽娟", false, 7, "销售代表");
    // regularIn 8 makes makeProfile set joining 82 days ago with a 90-day probation, so ZZRQ falls
    // 8 days ahead.
    s = person("袁宏伟", true, 7, "销售代表");
    s.regularIn = 8;
    people << s;
    people << person("潘玉梅", false, 7, "销售代表") << person("蔡淑芬", false, 7, "销售代表") << person("余建军", true, 7, "主管");
    return people;
}

// Repeated entries weight the uniform pick; for kind 1, 会计 comes out two times in three. Kind 0
// and any unknown kind use the default list.
QStringList postsOf(int kind)
{
    switch (kind) {
    case 1:
        return utf8List({"会计", "出纳", "会计"});
    case 2:
        return utf8List({"工程师", "技术员", "工程师"});
    case 3:
        return utf8List({"销售代表", "销售代表", "专员"});
    default:
        return utf8List({"专员", "文员", "司机"});
    }
}

// Kind 3 has no list of its own and uses the default titles.
QStringList titlesOf(int kind)
{
    switch (kind) {
    case 1:
        return utf8List({"助理会计师", "会计师", "高级会计师"});
    case 2:
        return utf8List({"助理工程师", "工程师", "高级工程师"});
    default:
        return utf8List({"助理经济师", "经济师", "高级经济师"});
    }
}

QStringList majorsOf(int kind)
{
    switch (kind) {
    case 1:
        return utf8List({"会计学", "财务管理"});
    case 2:
        return utf8List({"计算机科学与技术", "软件工程", "电子信息工程", "通信工程"});
    case 3:
        return utf8List({"市场营销", "工商管理", "国际经济与贸易"});
    default:
        return utf8List({"行政管理", "汉语言文学", "法学", "人力资源管理", "英语"});
    }
}

// These three states date a retirement rather than a leaving. The state decides between TXRQ and
// LZRQ, the age used for the birth date, and the contract state.
bool isRetirement(const QString &state)
{
    return state == QStringLiteral("退休") || state == QStringLiteral("离休") || state == QStringLiteral("病退");
}

// The check character of an 18-character identity card number (ISO 7064 MOD 11-2).
QChar idCardCheck(const QString &first17)
{
    // first17 must hold 17 decimal digits. A remainder of 2, for example, selects 'X' from the
    // check table.
    static const int weights[] = {7, 9, 10, 5, 8, 4, 2, 1, 6, 3, 7, 9, 10, 5, 8, 4, 2};
    static const char checks[] = "10X98765432";
    int sum = 0;
    for (int i = 0; i < 17; ++i)
        sum += first17.at(i).digitValue() * weights[i];
    return QLatin1Char(checks[sum % 11]);
}

QString monthText(const QDate &d)
{
    // A date in March 2016 gives "2016.03".
    return d.toString(QStringLiteral("yyyy.MM"));
}

} // namespace

// Values derived once by makeProfile and shared by writeStaffer and writeSubRecords, so the main
// row and the dependent records agree. The int offsets are days from the day of creation; negative
// values lie in the past.
struct DemoDataWriter::Profile {
    PersonSeed seed;
    QString id;
    QString code;
    QString pyjm;
    QString idCard;
    QString post;
    QString state;
    QString education;
    QString school;
    QString major;
    QString title;
    QString hyzk;
    int age = 0;
    QDate birth;
    // Offsets of graduation, start of working life, and joining this organisation.
    int gradOff = 0;
    int workOff = 0;
    int joinOff = 0;
    int endRef = 0;                  // last working day: 0 (today) while 在职
    std::optional<int> probation;    // Syqx; NULL counts as 90 days
    std::optional<int> regularOff;
    std::optional<int> stateOff;     // leaving or retirement
};

// The fixed seed makes the demo staff identical in every new database. Each table writer gets the
// full non-key column list of its table, so any column a row map leaves out is stored as NULL.
DemoDataWriter::DemoDataWriter(Database &db, const QDate &today)
    : m_today(today), m_rng(20240611u),
      m_depart(db, QStringLiteral("H_Depart"), insertColumns(QStringLiteral("H_Depart"))),
      m_staffer(db, QStringLiteral("H_Staffer"), insertColumns(QStringLiteral("H_Staffer"))),
      m_gzjl(db, QStringLiteral("H_GZJL"), insertColumns(QStringLiteral("H_GZJL"))),
      m_jyjl(db, QStringLiteral("H_JYJL"), insertColumns(QStringLiteral("H_JYJL"))),
      m_shgx(db, QStringLiteral("H_SHGX"), insertColumns(QStringLiteral("H_SHGX"))),
      m_htgl(db, QStringLiteral("H_HTGL"), insertColumns(QStringLiteral("H_HTGL"))),
      m_ddjl(db, QStringLiteral("H_DDJL"), insertColumns(QStringLiteral("H_DDJL"))),
      m_kpjl(db, QStringLiteral("H_KPJL"), insertColumns(QStringLiteral("H_KPJL"))),
      m_pxjl(db, QStringLiteral("H_PXJL"), insertColumns(QStringLiteral("H_PXJL"))),
      m_jcjl(db, QStringLiteral("H_JCJL"), insertColumns(QStringLiteral("H_JCJL"))),
      m_grzz(db, QStringLiteral("H_GRZZ"), insertColumns(QStringLiteral("H_GRZZ"))),
      m_zcpd(db, QStringLiteral("H_ZCPD"), insertColumns(QStringLiteral("H_ZCPD"))),
      m_tjjl(db, QStringLiteral("H_TJJL"), insertColumns(QStringLiteral("H_TJJL")))
{
}

int DemoDataWriter::below(int bound)
{
    // Returns a value from 0 to bound - 1. A bound below 1 returns 0 without using the generator,
    // so it does not shift the later draws.
    return bound < 1 ? 0 : int(m_rng.bounded(quint32(bound)));
}

bool DemoDataWriter::chance(int percent)
{
    // chance(0) is never true and chance(100) is always true; chance(40) is true for the draws 0
    // to 39.
    return below(100) < percent;
}

QString DemoDataWriter::pick(const QStringList &items)
{
    // Uniform over the list positions, so duplicate entries raise an item's share.
    return items.at(below(int(items.size())));
}

QString DemoDataWriter::digits(int count)
{
    // Uses one draw per digit; for example, digits(9) consumes nine values from the generator.
    QString out;
    for (int i = 0; i < count; ++i)
        out += QChar(u'0' + below(10));
    return out;
}

QString DemoDataWriter::randomName(bool male)
{
    // The character tables are converted from UTF-8 once and kept for later calls.
    static const QString surnames = u(Surnames);
    static const QString maleGiven = u(MaleGiven);
    static const QString femaleGiven = u(FemaleGiven);
    const QString &given = male ? maleGiven : femaleGiven;
    QString name = surnames.at(below(int(surnames.size())));
    // 60% of names get two given characters; the rest get one.
    const int length = chance(60) ? 2 : 1;
    for (int i = 0; i < length; ++i)
        name += given.at(below(int(given.size())));
    return name;
}

void DemoDataWriter::writeDepartments()
{
    // Department ids start at this stamp and lie one second apart, with tails 10000, 10001 and so
    // on. No random draws happen here.
    const QDateTime base(QDate(2015, 3, 2), QTime(8, 30), Qt::UTC);
    int n = 0;
    for (const DeptDef &d : DeptDefs) {
        Department dept;
        dept.id = fixedId(base, n * 1000, 10000 + n);
        const QString suffix = QString::fromLatin1(d.lvCode);
        // Every level code is built under the root's code. For example, the "0401" entry gets
        // RootDeptLvCode() + "0401", its number is "0401", and its parent is the same string
        // without the last two characters.
        dept.lvCode = RootDeptLvCode() + suffix;
        // Codes as the department window makes them: a root's number is its whole level code,
        // any other department's is its level code without the first two characters.
        dept.code = suffix.isEmpty() ? dept.lvCode : suffix;
        dept.name = u(d.name);
        dept.head = u(d.head);
        dept.kind = d.kind;
        const QString parent = suffix.isEmpty() ? QString() : dept.lvCode.left(dept.lvCode.size() - 2);
        QVariantMap row{{QStringLiteral("Id"), dept.id},
                        {QStringLiteral("LvCode"), dept.lvCode},
                        {QStringLiteral("Code"), dept.code},
                        {QStringLiteral("Name"), dept.name},
                        {QStringLiteral("FZRM"), dept.head},
                        {QStringLiteral("LXDH"), QString::fromLatin1(d.phone)},
                        {QStringLiteral("Czdh"), QString::fromLatin1(d.phone).left(10) + QStringLiteral("99")}};
        if (!parent.isEmpty())
            row.insert(QStringLiteral("PLvCode"), parent);
        // A zero quota leaves YHPZB as NULL.
        if (d.quota > 0)
            row.insert(QStringLiteral("YHPZB"), d.quota);
        // Only level codes of exactly six characters get this note.
        if (dept.lvCode.size() == 6)
            row.insert(QStringLiteral("MyMemo"), QStringLiteral("隶属技术中心"));
        m_depart.insert(row);
        // m_depts keeps the order of DeptDefs, which is why a seed's dept index selects its
        // department here.
        m_depts << dept;
        ++n;
    }
}

void DemoDataWriter::writeDemoStaff()
{
    const QDateTime base(QDate(2016, 5, 3), QTime(9, 0), Qt::UTC);
    const QList<Seed> people = demoPeople();
    // Demo staff ids lie one minute apart, with tails from 20000 upward. Their draws continue the
    // generator sequence started by the constructor.
    for (int i = 0; i < people.size(); ++i)
        writeStaffer(people.at(i), fixedId(base, qint64(i) * 60000, 20000 + i));
}

void DemoDataWriter::writeSyntheticStaff(int count)
{
    // Staff go to departments without sub-departments only, so that a department number
    // followed by a running number of any width never equals another department's.
    QList<int> leaves;
    for (int i = 0; i < m_depts.size(); ++i) {
        const QString &lv = m_depts.at(i).lvCode;
        // A department counts as a leaf unless another department's level code is exactly two
        // characters longer and starts with its code. For DeptDefs, the leaves are indices 1, 2,
        // 3, 5, 6 and 7.
        const bool hasChild = std::any_of(m_depts.cbegin(), m_depts.cend(), [&lv](const Department &d) {
            return d.lvCode.size() == lv.size() + 2 && d.lvCode.startsWith(lv);
        });
        if (!hasChild)
            leaves << i;
    }
    // Reseeding makes the synthetic staff independent of how many draws the demo staff used.
    m_rng.seed(7919u);
    const QDateTime base(QDate(2020, 1, 1), QTime(0, 0), Qt::UTC);
    for (int i = 0; i < count; ++i) {
        Seed s;
        s.male = chance(55);
        s.name = randomName(s.male);
        s.dept = leaves.at(below(int(leaves.size())));
        // 5% of draws give 离职 within the last five years and 4% give 退休 within the last ten years.
        // Both dates are at least one day in the past; everyone else stays 在职.
        const int r = below(100);
        if (r < 5) {
            s.state = u("离职");
            s.stateIn = -below(5 * Year) - 1;
        } else if (r < 9) {
            s.state = u("退休");
            s.stateIn = -below(10 * Year) - 1;
        }
        // Ids advance by one millisecond from the base, and the tail is the running number, so the
        // first synthetic staffer gets "200101000000000" + "00000".
        writeStaffer(s, fixedId(base, i, i));
    }
}

DemoDataWriter::Profile DemoDataWriter::makeProfile(const PersonSeed &seed, const QString &id)
{
    Profile p;
    p.seed = seed;
    p.id = id;
    Department &dept = m_depts[seed.dept];
    // Staff number: the department number followed by its nextNumber padded to four digits, for
    // example "0401" + "0003". nextNumber is then increased, so staffers of one department get
    // consecutive numbers.
    p.code = dept.code + ZeroPad(dept.nextNumber++, 4);
    p.pyjm = PinyinInitials(seed.name);
    p.state = seed.state.isEmpty() ? u("在职") : seed.state;
    p.post = seed.post.isEmpty() ? pick(postsOf(dept.kind)) : seed.post;

    const int retirementAge = seed.male ? 60 : 55;
    int birthOff;
    // For a retired state, the birth date is counted back from the retirement date. For anyone
    // else, the age is drawn from 23 to 57 and the birth offset adds 0 to 364 extra days.
    if (isRetirement(p.state)) {
        // The state's date is the retirement; illness retires five years early.
        const int age = p.state == QStringLiteral("病退") ? retirementAge - 5 : retirementAge;
        birthOff = seed.stateIn - age * Year - below(30);
        // The division rounds down, so someone retiring in the future is a year short of the
        // retirement age. For example, 21888 days gives age 59.
        p.age = (-birthOff) / Year;
    } else {
        p.age = 23 + below(35);
        birthOff = -(p.age * Year + below(Year));
    }
    // A pinned birthday puts the birthday that many days ahead at the drawn age. The later offsets
    // still build on birthOff.
    p.birth = seed.birthdayIn ? m_today.addDays(*seed.birthdayIn).addYears(-p.age) : day(birthOff);

    // Education: the highest level whose graduation age the staff member has passed.
    int total = 0;
    for (const Education &e : Educations)
        total += e.weight;
    // Walks the weights, subtracting each one until r falls inside. For example, r = 50 passes 3
    // and 15, leaving 32, which is below 45, so 大学本科 is chosen. Because r is below the total, the
    // loop always breaks.
    int r = below(total);
    const Education *edu = &Educations[2];
    for (const Education &e : Educations) {
        if (r < e.weight) {
            edu = &e;
            break;
        }
        r -= e.weight;
    }
    // A level that needs more age than the person has falls back to 大学本科. For example, a doctorate
    // drawn at age 25 becomes 大学本科, which the minimum age of 23 always allows.
    if (edu->graduationAge + 1 > p.age)
        edu = &Educations[2];
    p.education = u(edu->level);
    // Graduation age 22 or more means a university, 21 a college, 中专 its own schools, and anything
    // else a high school. Only levels with graduation age 21 or more get a major.
    if (edu->graduationAge >= 22)
        p.school = pick(utf8List({"北京大学", "清华大学", "中国人民大学", "北京理工大学", "北京航空航天大学",
                                   "南开大学", "天津大学", "山东大学", "武汉大学", "四川大学", "郑州大学",
                                   "河北大学", "北京工业大学", "首都经济贸易大学"}));
    else if (edu->graduationAge == 21)
        p.school = pick(utf8List({"北京信息职业技术学院", "北京电子科技职业学院", "天津职业大学"}));
    else if (p.education == QStringLiteral("中专"))
        p.school = pick(utf8List({"北京市商业学校", "北京市供销学校"}));
    else
        p.school = pick(utf8List({"北京市第四中学", "保定市第一中学", "济南市第一中学"}));
    if (edu->graduationAge >= 21)
        p.major = pick(majorsOf(dept.kind));

    // Graduation comes 0 to 59 days after the graduation birthday, and work starts 30 to 89 days
    // after graduation.
    p.gradOff = birthOff + edu->graduationAge * Year + below(60);
    p.workOff = p.gradOff + 30 + below(60);
    if (!seed.state.isEmpty())
        p.stateOff = seed.stateIn;
    // Only a leaving date in the past ends the records; a future one still counts as today.
    p.endRef = (p.stateOff && *p.stateOff < 0) ? *p.stateOff : 0;

    // Joined the organisation: at the start of the working life, or later.
    const int span = std::max(1, p.endRef - 60 - p.workOff);
    // 40% join at the start of their working life. The rest join up to 60 days before endRef; the
    // max(1, …) keeps the bound positive, so a short span yields workOff. For example, workOff
    // -3000 and endRef 0 give joining between -3000 and -61.
    p.joinOff = chance(40) ? p.workOff : p.workOff + below(span);
    // 70% get a 90-day probation, 15% get 180 days, and 15% keep Syqx NULL.
    const int probationKind = below(100);
    if (probationKind < 70)
        p.probation = 90;
    else if (probationKind < 85)
        p.probation = 180;
    // A pinned join date overrides the drawn one and forces a 90-day probation.
    if (seed.joinedIn) {
        p.joinOff = *seed.joinedIn;
        p.probation = 90;
    }
    // This is read before any regularIn override; when regularIn is set, this value is not used.
    const int probationDays = p.probation.value_or(90);
    if (seed.regularIn) {
        p.probation = 90;
        p.joinOff = *seed.regularIn - 90;
        p.regularOff = seed.regularIn;
    } else if (p.joinOff + probationDays <= 0) {
        // ZZRQ is set only when probation has already ended, for example on day -10 for joining on
        // day -100 with 90 days. Otherwise it stays NULL.
        p.regularOff = p.joinOff + probationDays;
    }

    // Under 26, 80% are unmarried; from 26 on, 8 of the 10 entries are 已婚.
    if (p.age < 26)
        p.hyzk = chance(80) ? u("未婚") : u("已婚");
    else
        p.hyzk = pick(utf8List({"已婚", "已婚", "已婚", "已婚", "已婚", "已婚", "已婚", "已婚", "离异", "未婚"}));
    // 75% get a title, chosen from the list for their department kind.
    if (chance(75))
        p.title = pick(titlesOf(dept.kind));
    return p;
}

void DemoDataWriter::writeStaffer(const PersonSeed &seed, const QString &id)
{
    Profile p = makeProfile(seed, id);
    const Department &dept = m_depts.at(seed.dept);

    // The region, the birth date, two sequence digits and the sex digit make the 17 characters
    // that idCardCheck completes.
    const Place &place = Places[below(int(std::size(Places)))];
    // Draws come one statement at a time, so that every compiler makes the same demo data.
    const QString sequence = digits(2);
    // Men get 1, 3, 5, 7 or 9, and women get 0, 2, 4, 6 or 8.
    const int sexDigit = seed.male ? 1 + 2 * below(5) : 2 * below(5);   // odd for men
    const QString idBase = QString::fromLatin1(place.region) + p.birth.toString(QStringLiteral("yyyyMMdd")) + sequence
        + QString::number(sexDigit);
    const Street &street = Streets[below(int(std::size(Streets)))];
    // The room is floor × 100 + 1..4; floor 12 and unit 3, for example, give 1203.
    const QString address = u(street.street) + QStringLiteral("%1号院%2号楼%3单元%4")
                                                   .arg(1 + below(99))
                                                   .arg(1 + below(20))
                                                   .arg(1 + below(6))
                                                   .arg((1 + below(18)) * 100 + 1 + below(4));
    const bool nativeBeijing = QByteArray(place.region).startsWith("11");
    // The short-circuit draws chance(50) only for places outside Beijing, which changes the number
    // of draws used.
    const QString household = nativeBeijing || chance(50) ? u(place.household) : u("北京市海淀区");

    QString zzmm;
    const int party = below(100);
    // Under 28, draws below 40 all give 共青团员, so the branches for party members and the three
    // listed parties are never reached. Draws of 40 or more give 群众.
    if (p.age < 28 && party < 40)
        zzmm = u("共青团员");
    else if (party < 35)
        zzmm = u("中共党员");
    else if (party < 38)
        zzmm = pick(utf8List({"民盟盟员", "九三学社社员", "民进会员"}));
    else
        zzmm = u("群众");
    const QString minzu = chance(88) ? u("汉族") : pick(utf8List({"回族", "满族", "蒙古族", "壮族", "朝鲜族"}));

    QString xzjb;
    // The administrative rank follows only the post text; posts without a rank of their own get 科员
    // or 办事员 at even odds.
    if (p.post == QStringLiteral("总经理"))
        xzjb = u("正处级");
    else if (p.post == QStringLiteral("部门经理"))
        xzjb = u("正科级");
    else if (p.post == QStringLiteral("主管"))
        xzjb = u("副科级");
    else
        xzjb = chance(50) ? u("科员") : u("办事员");

    QString ygxs = u("正式工");
    // 15% 合同工, 5% 劳务派遣, and 80% keep 正式工.
    const int form = below(100);
    if (form < 15)
        ygxs = u("合同工");
    else if (form < 20)
        ygxs = u("劳务派遣");

    p.idCard = idBase + idCardCheck(idBase);
    QVariantMap row{
        {QStringLiteral("Id"), p.id},
        {QStringLiteral("Code"), p.code},
        {QStringLiteral("IdCard"), p.idCard},
        {QStringLiteral("Name"), seed.name},
        {QStringLiteral("PyJm"), p.pyjm},
        {QStringLiteral("CSRQ"), p.birth},
        {QStringLiteral("Sex"), seed.male ? u("男") : u("女")},
        {QStringLiteral("DeptId"), dept.id},
        {QStringLiteral("DeptLvCode"), dept.lvCode},
        {QStringLiteral("HYZK"), p.hyzk},
        {QStringLiteral("ZZMM"), zzmm},
        {QStringLiteral("OldAdd"), u(place.native)},
        {QStringLiteral("HKSZD"), household},
        {QStringLiteral("Minzu"), minzu},
        {QStringLiteral("GZGW"), p.post},
        {QStringLiteral("YGXS"), ygxs},
        {QStringLiteral("XZJB"), xzjb},
        {QStringLiteral("GZJB"), pick(utf8List({"一级", "二级", "三级", "四级", "五级", "六级", "七级", "八级", "九级", "十级"}))},
        {QStringLiteral("JTDZ"), address},
        {QStringLiteral("TXDZ"), address},
        {QStringLiteral("YZBM"), QString::fromLatin1(street.postcode)},
        {QStringLiteral("JTDH"), QStringLiteral("010-8") + digits(7)},
        {QStringLiteral("YDDH"), QStringLiteral("13") + digits(9)},
        {QStringLiteral("BGDH"), QStringLiteral("010-6234") + digits(4)},
        {QStringLiteral("Email"), p.pyjm + digits(3) + QString::fromLatin1(MailDomain)},
        {QStringLiteral("ZZXL"), p.education},
        {QStringLiteral("BYXX"), p.school},
        {QStringLiteral("BYRQ"), day(p.gradOff)},
        {QStringLiteral("GZRQ"), day(p.workOff)},
        {QStringLiteral("RZRQ"), day(p.joinOff)},
        {QStringLiteral("XYKH"), QStringLiteral("6222") + digits(15)},
        {QStringLiteral("FKYH"), pick(utf8List({"中国工商银行", "中国农业银行", "中国银行", "中国建设银行", "招商银行", "交通银行"}))},
        {QStringLiteral("State"), p.state},
        {QStringLiteral("Zdyxm1"), pick(utf8List({"A型", "B型", "O型", "AB型"}))},
        {QStringLiteral("Zdyxm2"), seed.male ? pick(utf8List({"160-170厘米", "170-180厘米", "170-180厘米", "180厘米以上"}))
                                            : pick(utf8List({"160厘米以下", "160-170厘米", "160-170厘米", "170-180厘米"}))},
        {QStringLiteral("Zdyxm4"), chance(85) ? u("健康") : u("良好")},
    };
    // Empty values are left out, so these columns stay NULL rather than holding empty text.
    if (!p.major.isEmpty())
        row.insert(QStringLiteral("SXZY"), p.major);
    if (!p.title.isEmpty())
        row.insert(QStringLiteral("ZHICHENG"), p.title);
    if (dept.kind == 2 && chance(40))
        row.insert(QStringLiteral("JSDJ"), pick(utf8List({"中级工", "高级工", "技师"})));
    // Syqx is written only when a probation length was set, so a NULL here stands for 90 days.
    if (p.probation)
        row.insert(QStringLiteral("Syqx"), *p.probation);
    if (p.regularOff)
        row.insert(QStringLiteral("ZZRQ"), day(*p.regularOff));
    // The state date goes to TXRQ for the three retirement states and to LZRQ for 离职 and 辞退.
    if (p.stateOff)
        row.insert(isRetirement(p.state) ? QStringLiteral("TXRQ") : QStringLiteral("LZRQ"), day(*p.stateOff));
    if (chance(50))
        row.insert(QStringLiteral("Zdyxm3"), pick(utf8List({"文艺", "体育", "书法", "外语", "驾驶", "计算机"})));
    if (chance(30))
        row.insert(QStringLiteral("GZYJ"), pick(utf8List({"多次被评为公司先进工作者。", "主持完成部门年度重点项目，获公司表彰。",
                                                           "提出的流程改进建议被采纳，显著提高了工作效率。"})));
    // Indexed by department kind, which must stay within the four lists.
    static const QStringList skills[] = {
        utf8List({"熟练使用办公软件，文字功底较好。", "组织协调能力强，熟悉行政事务。"}),
        utf8List({"熟练使用财务软件，熟悉税务申报。", "熟悉成本核算与预算管理。"}),
        utf8List({"熟悉C++、Qt及数据库开发。", "熟悉软件测试方法与自动化测试工具。", "熟悉网络与服务器运维。"}),
        utf8List({"沟通能力强，熟悉华北地区市场。", "熟悉大客户销售与商务谈判。"}),
    };
    if (chance(60))
        row.insert(QStringLiteral("JSTC"), pick(skills[dept.kind]));
    if (chance(20))
        row.insert(QStringLiteral("MyMemo"), pick(utf8List({"档案已核对。", "身份证复印件已存档。", "需补交学历证明。"})));

    // The curriculum vitae repeats the work history written below.
    QStringList cv;
    const int gap = p.joinOff - p.workOff;
    // More than six years between starting work and joining gives two earlier jobs, more than one
    // year gives one, and otherwise none.
    const int previousJobs = gap > 6 * Year ? 2 : (gap > Year ? 1 : 0);
    for (int j = 0; j < previousJobs; ++j) {
        // Each job covers an equal share of the gap and ends 15 days before the next begins. For
        // example, a gap of 2500 gives days 0–1235 and 1250–2485 after workOff. writeSubRecords
        // uses the same expressions, so the CV and the H_GZJL rows agree.
        const int from = p.workOff + j * gap / previousJobs;
        const int to = p.workOff + (j + 1) * gap / previousJobs - 15;
        cv << QStringLiteral("%1—%2  %3").arg(monthText(day(from)), monthText(day(to)), u("外单位工作"));
    }
    // The last line ends at the leaving month when the person has left, and otherwise reads 至今; a
    // future leaver also shows 至今.
    cv << QStringLiteral("%1—%2  %3 %4 %5")
              .arg(monthText(day(p.joinOff)), p.endRef < 0 ? monthText(day(p.endRef)) : u("至今"), u(OrgName), dept.name, p.post);
    row.insert(QStringLiteral("GRJL"), cv.join(QLatin1Char('\n')));

    // The staffer row is inserted before its dependent records, which carry its Id as StafferId.
    m_staffer.insert(row);
    writeSubRecords(p);
}

void DemoDataWriter::writeSubRecords(const Profile &p)
{
    const PersonSeed &seed = p.seed;
    const Department &dept = m_depts.at(seed.dept);
    // The HR head and the director are read from fixed indices 2 and 0 of m_depts.
    const QString hrHead = m_depts.at(2).head;
    const QString director = m_depts.at(0).head;
    const QString surname = seed.name.left(1);
    const QVariant stafferId = p.id;
    // endRef is never positive, so this is the last day the records may reach: today, or the
    // leaving date.
    const int lastDay = std::min(p.endRef, 0);

    // Work history before joining.
    const int gap = p.joinOff - p.workOff;
    const int previousJobs = gap > 6 * Year ? 2 : (gap > Year ? 1 : 0);
    for (int j = 0; j < previousJobs; ++j) {
        m_gzjl.insert({{QStringLiteral("StafferId"), stafferId},
                       {QStringLiteral("KSRQ"), day(p.workOff + j * gap / previousJobs)},
                       {QStringLiteral("JSRQ"), day(p.workOff + (j + 1) * gap / previousJobs - 15)},
                       {QStringLiteral("Dwmc"), pick(utf8List({"北京华信科技有限公司", "上海东方贸易有限公司北京分公司",
                                                               "天津滨海机械制造有限公司", "北京西城区商业服务公司",
                                                               "河北保定电力设备厂", "北京长城会计师事务所"}))},
                       {QStringLiteral("DEPT"), pick(utf8List({"技术部", "办公室", "财务科", "销售部", "生产部"}))},
                       {QStringLiteral("ZHWU"), pick(utf8List({"职员", "技术员", "主管", "会计", "业务员"}))}});
    }

    // Education, from the highest stage backwards.
    struct Stage {
        QString school;
        QString subject;
        int years;
    };
    // The stages are listed from the highest stage backwards; the first one ends at the graduation
    // offset.
    QList<Stage> stages;
    const QString university = pick(utf8List({"北京大学", "清华大学", "南开大学", "天津大学", "武汉大学"}));
    const QString highSchool = pick(utf8List({"北京市第四中学", "保定市第一中学", "济南市第一中学", "郑州市第一中学"}));
    const QString middleSchool = pick(utf8List({"北京市第十一中学", "保定市第三中学", "南京市第九中学"}));
    const QString stream = chance(60) ? u("理科") : u("文科");
    if (p.education == QStringLiteral("博士研究生"))
        stages << Stage{p.school, p.major, 3} << Stage{university, p.major, 3} << Stage{university, p.major, 4}
               << Stage{highSchool, stream, 3};
    else if (p.education == QStringLiteral("硕士研究生"))
        stages << Stage{p.school, p.major, 3} << Stage{university, p.major, 4} << Stage{highSchool, stream, 3};
    else if (p.education == QStringLiteral("大学本科"))
        stages << Stage{p.school, p.major, 4} << Stage{highSchool, stream, 3};
    else if (p.education == QStringLiteral("大学专科"))
        stages << Stage{p.school, p.major, 3} << Stage{highSchool, stream, 3};
    else
        stages << Stage{p.school, {}, 3} << Stage{middleSchool, {}, 3};
    int end = p.gradOff;
    for (const Stage &s : stages) {
        // Each stage starts years × 365 - 60 days before its end, and the one before it ends 70
        // days earlier. For example, 大学本科 runs from gradOff - 1400 to gradOff, and high school
        // ends at gradOff - 1470.
        const int start = end - s.years * Year + 60;
        QVariantMap row{{QStringLiteral("StafferId"), stafferId},
                        {QStringLiteral("KSRQ"), day(start)},
                        {QStringLiteral("JSRQ"), day(end)},
                        {QStringLiteral("School"), s.school}};
        if (!s.subject.isEmpty())
            row.insert(QStringLiteral("sxzy"), s.subject);
        m_jyjl.insert(row);
        end = start - 70;
    }

    // Family.
    if (p.hyzk == QStringLiteral("已婚")) {
        // The spouse is 2 years older to 3 years younger than the staff member.
        const int yearsApart = below(6) - 2;
        const int spouseOff = -(p.age - yearsApart) * Year - below(Year);
        m_shgx.insert({{QStringLiteral("StafferId"), stafferId},
                       {QStringLiteral("Name"), randomName(!seed.male)},
                       {QStringLiteral("shgx"), seed.male ? u("妻子") : u("丈夫")},
                       {QStringLiteral("CSRQ"), day(spouseOff)},
                       {QStringLiteral("GZDW"), pick(utf8List({"北京市海淀区人民医院", "北京市第一中学", "中国银行北京分行",
                                                               "北京华信科技有限公司", "个体经营"}))},
                       {QStringLiteral("LXDH"), QStringLiteral("13") + digits(9)}});
        if (p.age >= 30) {
            const bool son = chance(50);
            const int parentAge = 27 + below(3);
            // The staffer was 27 to 29 at the child's birth. A child born less than 18 years ago
            // is listed as a student. The child's name uses the staffer's surname plus a random
            // given name without its own one-character surname.
            const int childOff = -(p.age - parentAge) * Year + below(Year);
            m_shgx.insert({{QStringLiteral("StafferId"), stafferId},
                           {QStringLiteral("Name"), surname + randomName(son).mid(1)},
                           {QStringLiteral("shgx"), son ? u("儿子") : u("女儿")},
                           {QStringLiteral("CSRQ"), day(childOff)},
                           {QStringLiteral("GZDW"), childOff > -18 * Year ? u("在校学生") : u("北京中关村软件园服务有限公司")}});
        }
    }
    if (chance(40)) {
        // Present for 40% of staff; the father is 25 to 30 years older than the staffer.
        const int fatherAge = p.age + 25 + below(6);
        const int fatherOff = -fatherAge * Year - below(Year);
        m_shgx.insert({{QStringLiteral("StafferId"), stafferId},
                       {QStringLiteral("Name"), surname + randomName(true).mid(1)},
                       {QStringLiteral("shgx"), u("父亲")},
                       {QStringLiteral("CSRQ"), day(fatherOff)},
                       {QStringLiteral("GZDW"), u("已退休")},
                       {QStringLiteral("LXDH"), QStringLiteral("010-8") + digits(7)}});
    }

    // Labour contracts: three-year terms from joining; the last one runs now (or ran until
    // the staff member left).
    const QString contractKind = p.seed.state.isEmpty() ? u("履行中")
                                 : isRetirement(p.state) ? u("已终止")
                                                         : u("已解除");
    int currentStart;
    bool previous;
    // With a pinned end, the current three-year term starts 1094 days earlier, but not before
    // joining. A previous term exists only if a full term fits before it. For example, an end of 6
    // gives start -1088, with a previous term if joining was on day -2183 or earlier.
    if (seed.contractEndsIn) {
        currentStart = std::max(p.joinOff, *seed.contractEndsIn - 3 * Year + 1);
        previous = currentStart - 3 * Year >= p.joinOff;
    } else {
        // Otherwise, whole three-year terms from joining to endRef are counted. For example,
        // joining on day -2500 gives 2 terms, a current start of -310, an end of 784, and one
        // previous contract. A future joiner gives a negative difference, which the max turns into
        // 0.
        const int terms = std::max(0, (p.endRef - p.joinOff) / (3 * Year));
        currentStart = p.joinOff + terms * 3 * Year;
        previous = terms > 0;
    }
    const int currentEnd = seed.contractEndsIn ? *seed.contractEndsIn : currentStart + 3 * Year - 1;
    const QString pension = QStringLiteral("YL") + digits(10);
    const QString type = p.seed.post == QStringLiteral("司机") ? u("劳务合同") : u("固定期限");
    // Each call consumes the next contract number and its own draws, so the previous contract must
    // be written before the current one to keep the numbering in date order.
    auto contract = [&](int start, int finish, const QString &state) {
        QVariantMap row{{QStringLiteral("StafferId"), stafferId},
                        {QStringLiteral("HTBH"), QStringLiteral("HT") + ZeroPad(++m_contractNumber, 6)},
                        {QStringLiteral("HTLX"), type},
                        {QStringLiteral("HTMC"), type == QStringLiteral("劳务合同") ? u("劳务合同书") : u("劳动合同书")},
                        {QStringLiteral("QDRQ"), day(start - 3 - below(10))},
                        {QStringLiteral("KSRQ"), day(start)},
                        {QStringLiteral("SXRQ"), day(finish)},
                        {QStringLiteral("LYSCH"), pension},
                        {QStringLiteral("HTZT"), state},
                        {QStringLiteral("FWKSRQ"), day(start)},
                        {QStringLiteral("FWJSRQ"), day(finish)},
                        {QStringLiteral("SFQRZ"), u("是")},
                        {QStringLiteral("SFCSHK"), chance(60) ? u("是") : u("否")},
                        {QStringLiteral("SFBSMMTK"), dept.kind == 2 ? u("是") : u("否")},
                        {QStringLiteral("SFJZXZTK"), dept.kind == 2 && chance(50) ? u("是") : u("否")},
                        {QStringLiteral("SFXB"), u("否")},
                        {QStringLiteral("OldIdCard"), p.idCard},
                        {QStringLiteral("QDDW"), u(OrgName)},
                        {QStringLiteral("DWDB"), hrHead}};
        // Only the contract that starts on the joining day carries the probation period, which is
        // 90 days when Syqx is NULL.
        if (start == p.joinOff) {
            row.insert(QStringLiteral("SYKSRQ"), day(start));
            row.insert(QStringLiteral("SYJSRQ"), day(start + p.probation.value_or(90)));
        }
        m_htgl.insert(row);
    };
    // At most one earlier contract is written, marked 已续签, even when more terms passed.
    if (previous)
        contract(currentStart - 3 * Year, currentStart - 1, u("已续签"));
    contract(currentStart, currentEnd, contractKind);

    // A transfer into the present department.
    if (p.joinOff < -400 && chance(25)) {
        // Staff of index 1 come from index 7, and everyone else from index 1. The && above draws
        // chance(25) only for staff who joined more than 400 days ago.
        const Department &from = m_depts.at(seed.dept == 1 ? 7 : 1);
        m_ddjl.insert({{QStringLiteral("StafferId"), stafferId},
                       {QStringLiteral("DDRQ"), day(p.joinOff + 200 + below(std::max(1, lastDay - p.joinOff - 200)))},
                       {QStringLiteral("DQBM"), from.lvCode},
                       {QStringLiteral("DHBM"), dept.lvCode},
                       {QStringLiteral("DQDW"), from.name},
                       {QStringLiteral("DHDW"), dept.name},
                       {QStringLiteral("DQZW"), u("专员")},
                       {QStringLiteral("DHZW"), p.post},
                       {QStringLiteral("DDYY"), pick(utf8List({"工作需要", "岗位调整", "本人申请，经批准调动", "部门重组"}))},
                       {QStringLiteral("JBRY"), hrHead}});
    }

    // Yearly assessments, at most the last three.
    const int assessed = lastDay - p.joinOff - 180;
    // The first assessment needs 180 days of service, and another follows each full year, up to
    // three. For example, joining on day -1000 with lastDay 0 gives 820 / 365 + 1 = 3, and joining
    // on day -100 gives none.
    const int assessments = assessed < 0 ? 0 : std::min(3, assessed / Year + 1);
    for (int k = 0; k < assessments; ++k) {
        static const QStringList results = utf8List({"优秀", "良好", "良好", "合格", "合格", "合格", "基本合格"});
        static const QHash<QString, QString> remarks = {
            {u("优秀"), u("工作积极主动，业绩突出。")},
            {u("良好"), u("工作认真负责，较好地完成了各项任务。")},
            {u("合格"), u("能够完成本职工作。")},
            {u("基本合格"), u("工作主动性有待提高。")},
        };
        const QString result = pick(results);
        // Assessments step back one year at a time from the last day, each 0 to 29 days earlier. A
        // department head is assessed by the director instead of by themselves.
        const int when = lastDay - k * Year - below(30);
        m_kpjl.insert({{QStringLiteral("StafferId"), stafferId},
                       {QStringLiteral("KHRQ"), day(when)},
                       {QStringLiteral("KHLX"), u("年度考核")},
                       {QStringLiteral("KHQJ"), u("全年")},
                       {QStringLiteral("KHNR"), QStringLiteral("%1年度工作考核").arg(day(when).year())},
                       {QStringLiteral("KHJG"), result},
                       {QStringLiteral("KHPJ"), remarks.value(result)},
                       {QStringLiteral("KHR"), dept.head == seed.name ? director : dept.head}});
    }

    // Training.
    const int trainings = lastDay > p.joinOff ? below(3) : 0;
    // Anyone whose last day is after joining gets 0 to 2 trainings. The first is always the
    // induction entry on the joining day; later ones come from the other entries at a random day
    // of service.
    for (int k = 0; k < trainings; ++k) {
        const Training &t = k == 0 ? Trainings[0] : Trainings[1 + below(int(std::size(Trainings)) - 1)];
        const int start = k == 0 ? p.joinOff : p.joinOff + below(lastDay - p.joinOff);
        m_pxjl.insert({{QStringLiteral("StafferId"), stafferId},
                       {QStringLiteral("PXMC"), u(t.name)},
                       {QStringLiteral("PXNR"), u(t.content)},
                       {QStringLiteral("PXJG"), u(t.institution)},
                       {QStringLiteral("KSRQ"), day(start)},
                       {QStringLiteral("JSRQ"), day(start + t.days - 1)},
                       {QStringLiteral("PXFY"), t.fee},
                       {QStringLiteral("PXCJ"), pick(utf8List({"优秀", "良好", "合格"}))}});
    }

    // Rewards and penalties.
    if (lastDay - p.joinOff > Year && chance(25)) {
        const RewardPenalty &rp = RewardsPenalties[below(int(std::size(RewardsPenalties)))];
        // Only staff with more than a year of service; the date lies between half a year after
        // joining and the last day, so the bound is always positive.
        const int when = p.joinOff + Year / 2 + below(lastDay - p.joinOff - Year / 2);
        m_jcjl.insert({{QStringLiteral("StafferId"), stafferId},
                       {QStringLiteral("JCFL"), u(rp.kind)},
                       {QStringLiteral("JCNR"), u(rp.content)},
                       {QStringLiteral("JCJE"), rp.amount},
                       {QStringLiteral("QFRQ"), day(when)},
                       {QStringLiteral("SXRQ"), day(when)},
                       {QStringLiteral("BZRY"), director}});
    }

    // Certificates.
    if (seed.certificateExpiresIn || chance(30)) {
        const Certificate &c = seed.certificateExpiresIn ? Certificates[0] : Certificates[below(int(std::size(Certificates)))];
        const int expires = seed.certificateExpiresIn ? *seed.certificateExpiresIn : p.workOff + 200 + below(20 * Year);
        // A certificate with a validity period is dated that many years before its expiry. Others
        // are dated between starting work and the last day and get no SXRQ.
        const int obtained = c.validYears > 0 ? expires - c.validYears * Year : p.workOff + below(std::max(1, lastDay - p.workOff));
        QVariantMap row{{QStringLiteral("StafferId"), stafferId},
                        {QStringLiteral("ZZMC"), u(c.name)},
                        {QStringLiteral("ZZBH"), QStringLiteral("ZZ") + ZeroPad(++m_certificateNumber, 4) + digits(8)},
                        {QStringLiteral("FZJG"), u(c.issuer)},
                        {QStringLiteral("QDRQ"), day(obtained)}};
        if (c.validYears > 0)
            row.insert(QStringLiteral("SXRQ"), day(expires));
        m_grzz.insert(row);
    }

    // Professional title.
    if (!p.title.isEmpty()) {
        // The title is obtained at least a year after starting work; the appointment follows 30
        // days later and runs three years. The language and computer tests are dated 200 and 150
        // days before obtaining it.
        const int obtained = p.workOff + Year + below(std::max(1, lastDay - p.workOff - Year));
        m_zcpd.insert({{QStringLiteral("StafferId"), stafferId},
                       {QStringLiteral("Name"), p.title},
                       {QStringLiteral("QDRQ"), day(obtained)},
                       {QStringLiteral("SPZW"), p.title},
                       {QStringLiteral("PYRQ"), day(obtained + 30)},
                       {QStringLiteral("DQRQ"), day(obtained + 30 + 3 * Year)},
                       {QStringLiteral("PYDW"), u(OrgName)},
                       {QStringLiteral("WYQK"), pick(utf8List({"职称英语A级", "职称英语B级", "免试"}))},
                       {QStringLiteral("WYTGRQ"), day(obtained - 200)},
                       {QStringLiteral("JSJQK"), u("计算机应用能力合格")},
                       {QStringLiteral("JSJTGRQ"), day(obtained - 150)}});
    }

    // The yearly physical examination of staff at work.
    if (p.seed.state.isEmpty() && p.joinOff < 0) {
        // Only for staff with no seeded state who joined before today. The date lies within the
        // last 330 days but never before joining.
        m_tjjl.insert({{QStringLiteral("StafferId"), stafferId},
                       {QStringLiteral("Tjrq"), day(std::max(p.joinOff, -below(330)))},
                       {QStringLiteral("Tjyy"), pick(utf8List({"北京市体检中心", "北京市海淀医院体检中心", "北京大学第三医院"}))},
                       {QStringLiteral("Tjqk"), pick(utf8List({"未见明显异常", "未见明显异常", "轻度脂肪肝，建议控制饮食",
                                                               "血压偏高，建议复查", "视力下降，建议眼科复查"}))}});
    }
}
