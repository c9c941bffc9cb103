/*
 * Builds the tables both staff archive windows draw from: the field list and SQL of the staff
 * list, the 62 list columns, and the editor rows of the record's first two tabs. Each editor row
 * starts from editor(), which takes its kind and code category from the H_Staffer dictionary.
 * pickList and readOnly then override the kind, and forVariant turns every non-memo editor
 * read-only for the query window. The rest declares dataset fields from the dictionary, computes
 * seniority, builds the department tree's node text, and turns state names from the code table
 * into the state combo's texts and back.
 */
#include "staffer_columns.h"

#include "app_context.h"
#include "data_set.h"
#include "database.h"
#include "text_helpers.h"
#include "schema_tables.h"

#include <QHash>

namespace {

// Every editor() row is looked up under this table; a field the dictionary lacks keeps the Line
// kind, codeCategory 0 and an empty caption unless one is passed.
const QString kStaffer = QStringLiteral("H_Staffer");

// An editor whose kind follows the dictionary: a date box for a date, an editable combo for a
// coded column, a line otherwise.
DetailRow editor(const char *field, const char *caption = "")
{
    DetailRow r;
    r.field = QString::fromUtf8(field);
    r.caption = QString::fromUtf8(caption);
    // A date field becomes a date box even when the dictionary gives it a code category;
    // codeCategory is still copied, so the category travels with the row whatever the kind.
    if (const FieldDef *f = FindField(kStaffer, r.field)) {
        r.codeCategory = f->codeCategory;
        if (f->type == FieldType::Date)
            r.editor = EditorKind::Date;
        else if (f->codeCategory != 0)
            r.editor = EditorKind::SuggestList;
    }
    return r;
}

// The row is taken by value and returned changed, so calls nest around editor(), as in
// pickList(editor("Sex"), {...}).
DetailRow pickList(DetailRow r, const QStringList &items = {})
{
    r.editor = EditorKind::PickList;
    r.items = items;
    return r;
}

// unitLabelName is the objectName of the label placed after the editor, which shows the seniority
// unit (月 or 年) next to the computed value.
DetailRow readOnly(DetailRow r, const char *unitLabel)
{
    r.editor = EditorKind::ReadOnly;
    r.unitLabelName = QString::fromUtf8(unitLabel);
    return r;
}

// The query twin edits nothing: every editor becomes a read-only box (memos stay memos).
QList<DetailRow> forVariant(QList<DetailRow> rows, ArchiveVariant variant)
{
    // For Edit the rows come back untouched, keeping the department's Button and the pick lists.
    if (variant == ArchiveVariant::Query)
        for (DetailRow &r : rows)
            if (r.editor != EditorKind::Memo)
                r.editor = EditorKind::ReadOnly;
    return rows;
}

} // namespace

const QStringList &StafferListFields()
{
    // Built once, on the first call; the reference returned stays valid for the rest of the
    // program. The list holds 46 named columns, then Zdyxm1 to Zdyxm21, then four trailing ones:
    // 71 in all.
    static const QStringList fields = [] {
        QStringList f = QString::fromLatin1(
                            "Id,Code,IdCard,Name,PyJm,CSRQ,Sex,DeptId,DeptLvCode,HYZK,ZZMM,OldAdd,HKSZD,Minzu,GZGW,"
                            "GWLB,YGXS,ZHICHENG,XZJB,JSDJ,GZJB,JTDZ,TXDZ,YZBM,JTDH,YDDH,BGDH,Email,ZZXL,BYXX,SXZY,"
                            "BYRQ,GZRQ,TXRQ,RZRQ,Syqx,LZRQ,ZZRQ,WorkType,XYKH,FKYH,HTQDRQ,HTDQRQ,GRJL,GZYJ,JSTC")
                            .split(QLatin1Char(','));
        for (int n = 1; n <= 21; ++n)
            f << QStringLiteral("Zdyxm%1").arg(n);
        f << QStringLiteral("MyMemo") << QStringLiteral("State") << QStringLiteral("MyTag") << QStringLiteral("MyFlag");
        return f;
    }();
    return fields;
}

QString StafferListSql()
{
    // The caller binds :DeptLvcode to a LIKE pattern; a department code followed by '%' selects
    // that department's whole subtree.
    return QStringLiteral("Select ") + StafferListFields().join(QLatin1Char(','))
           + QStringLiteral(" from H_Staffer where DeptLvcode Like :DeptLvcode order by DeptLvcode,code");
}

QString StafferQuerySql()
{
    // Each field is prefixed with "a." because H_Depart b has columns of the same names (Id, Code,
    // Name), which would make the bare names ambiguous in the join.
    QStringList fields;
    for (const QString &f : StafferListFields())
        fields << QStringLiteral("a.") + f;
    return QStringLiteral("Select ") + fields.join(QLatin1Char(','))
           + QStringLiteral(",b.Code as DeptCode,b.Name as DeptName from H_Staffer a,H_Depart b"
                            " where a.DeptId=b.Id and a.DeptLvCode like :DeptLvCode and a.State like :State"
                            " order by a.DeptLvCode,a.Code");
}

void DeclareTableFields(DataSet &set, const QString &table, const QStringList &fields)
{
    // Each name must be in the table's dictionary. Only Text fields pass their size; every other
    // type is declared with size 0, and an AutoKey field is made read-only so it is never typed
    // into.
    for (const QString &name : fields) {
        const FieldDef *f = FindField(table, name);
        Q_ASSERT(f);
        DataField &field = set.addField(f->name, FieldMetaType(f->type), f->type == FieldType::Text ? f->size : 0);
        field.setLabel(f->caption);
        if (f->type == FieldType::AutoKey)
            field.setReadOnly(true);
    }
}

QStringList TableFieldNames(const QString &table)
{
    QStringList names;
    // The names come in the dictionary's order, which is the order the sub-record datasets are
    // declared in when a kind gives no bound fields.
    for (const FieldDef &f : FindTable(table)->fields)
        names << f.name;
    return names;
}

// The variant is not consulted, so both windows get the same columns. Indices follow the
// initializer: xh, Code, Name at 0 to 2 (the three frozen columns), gl at 19, bdwgl at 21, 41
// fixed columns up to XYKH at 40. The third member is false only for xh, OldAdd, gl and bdwgl,
// whose titles do not act as buttons.
QList<StafferColumn> StafferListColumns(ArchiveVariant)
{
    QList<StafferColumn> columns = {
        {QStringLiteral("xh"), 40, false},  {QStringLiteral("Code"), 90},         {QStringLiteral("Name"), 70},
        {QStringLiteral("Sex"), 40},        {QStringLiteral("CSRQ"), 80},         {QStringLiteral("IdCard"), 140},
        {QStringLiteral("State"), 60},      {QStringLiteral("DeptCode"), 70},     {QStringLiteral("DeptName"), 110},
        {QStringLiteral("HYZK"), 60},       {QStringLiteral("ZZMM"), 70},         {QStringLiteral("Minzu"), 50},
        {QStringLiteral("OldAdd"), 90, false}, {QStringLiteral("HKSZD"), 120},    {QStringLiteral("ZZXL"), 70},
        {QStringLiteral("BYXX"), 120},      {QStringLiteral("SXZY"), 90},         {QStringLiteral("BYRQ"), 80},
        {QStringLiteral("GZRQ"), 80},       {QStringLiteral("gl"), 70, false},    {QStringLiteral("RZRQ"), 80},
        {QStringLiteral("bdwgl"), 90, false}, {QStringLiteral("Syqx"), 60},       {QStringLiteral("ZZRQ"), 80},
        {QStringLiteral("XZJB"), 70},       {QStringLiteral("GZJB"), 70},         {QStringLiteral("JSDJ"), 70},
        {QStringLiteral("LZRQ"), 80},       {QStringLiteral("TXRQ"), 80},         {QStringLiteral("YGXS"), 70},
        {QStringLiteral("ZHICHENG"), 80},   {QStringLiteral("GZGW"), 80},         {QStringLiteral("JTDZ"), 150},
        {QStringLiteral("TXDZ"), 150},      {QStringLiteral("YZBM"), 60},         {QStringLiteral("JTDH"), 90},
        {QStringLiteral("YDDH"), 100},      {QStringLiteral("BGDH"), 90},         {QStringLiteral("Email"), 130},
        {QStringLiteral("FKYH"), 80},       {QStringLiteral("XYKH"), 130},
    };
    // The custom attributes follow the 41 fixed columns: Zdyxm1 lands at 41 and Zdyxm21 at 61, for
    // 62 columns in all.
    for (int n = 1; n <= 21; ++n)
        columns << StafferColumn{QStringLiteral("Zdyxm%1").arg(n), 90};
    return columns;
}

int AttributeColumn(int n)
{
    // This holds only while the fixed columns above number 41; adding or removing one shifts every
    // attribute column.
    return 40 + n;
}

// The query twin shows its own order and some other labels (two-character labels spread out).
QList<DetailRow> queryBasicRows()
{
    // All 30 rows pass through forVariant with Query and become read-only boxes, so the dictionary
    // matters here only for captions and codeCategory.
    return forVariant({editor("Code", "职员编号"),      editor("Name", "职员姓名"),   editor("Sex", "性    别"),
                       editor("IdCard", "身份证号"),    editor("CSRQ", "出生日期"),   editor("HYZK", "婚姻状况"),
                       editor("DeptName", "所属部门"),  editor("Minzu", "民    族"),  editor("ZZMM", "政治面目"),
                       editor("OldAdd", "籍    贯"),    editor("YGXS", "用工形式"),   editor("HKSZD", "户    籍"),
                       editor("GZGW", "工作岗位"),      editor("GZRQ", "参加工作"),   editor("RZRQ", "入职日期"),
                       readOnly(editor("gl", "工    龄"), "Labelgl"),                 editor("ZZRQ", "转正日期"),
                       editor("Syqx", "试用期限"),      readOnly(editor("bdwgl", "单位工龄"), "Labeldwgl"),
                       editor("XZJB", "行政级别"),      editor("GZJB", "工资级别"),   editor("JSDJ", "技术等级"),
                       editor("ZHICHENG", "技术职称"),  editor("TXRQ", "退休日期"),   editor("BYXX", "毕业学校"),
                       editor("SXZY", "所学专业"),      editor("LZRQ", "离职日期"),   editor("BYRQ", "毕业时间"),
                       editor("ZZXL", "最终学历"),      editor("State", "职员状态")},
                      ArchiveVariant::Query);
}

QList<DetailRow> StafferBasicRows(ArchiveVariant variant)
{
    if (variant == ArchiveVariant::Query)
        return queryBasicRows();
    // The department is changed only through the button's chooser, so the kind editor() derived is
    // replaced by Button after the call.
    DetailRow dept = editor("DeptName", "所属部门");
    dept.editor = EditorKind::Button;
    return forVariant({editor("Code", "职员编号"),
                       editor("Name", "职员姓名"),
                       pickList(editor("Sex"), {QStringLiteral("男"), QStringLiteral("女")}),
                       editor("HYZK"),
                       editor("CSRQ"),
                       editor("IdCard"),
                       dept,
                       editor("ZZMM"),
                       editor("OldAdd"),
                       editor("Minzu"),
                       editor("BYXX"),
                       editor("ZZXL"),
                       editor("SXZY"),
                       editor("BYRQ"),
                       editor("YGXS"),
                       editor("GZRQ", "参加工作"),
                       readOnly(editor("gl"), "Labelgl"),
                       editor("RZRQ", "入职日期"),
                       readOnly(editor("bdwgl", "单位工龄"), "Labeldwgl"),
                       editor("ZHICHENG"),
                       editor("ZZRQ"),
                       editor("LZRQ"),
                       editor("GZGW"),
                       pickList(editor("State", "职员状态")),
                       editor("TXRQ"),
                       editor("HKSZD"),
                       editor("Syqx", "试用期限"),
                       editor("XZJB"),
                       editor("JSDJ"),
                       editor("GZJB")},
                      variant);
}

QList<DetailRow> StafferExtraRows(ArchiveVariant variant)
{
    // The query window's extra tab has its own order and spells every caption out; the edit window
    // leaves some captions empty for the dictionary to supply.
    if (variant == ArchiveVariant::Query)
        return forVariant({editor("TXDZ", "通讯地址"), editor("YZBM", "邮政编码"), editor("JTDZ", "家庭住址"),
                           editor("JTDH", "家庭电话"), editor("Email", "电子邮箱"), editor("FKYH", "开户银行"),
                           editor("YDDH", "移动电话"), editor("BGDH", "办公电话"), editor("XYKH", "银行卡号")},
                          variant);
    return forVariant({editor("TXDZ", "通讯地址"), editor("JTDZ", "家庭住址"), editor("Email", "电子邮箱"),
                       editor("JTDH"), editor("YZBM"), editor("YDDH", "移动电话"), editor("BGDH"), editor("XYKH"),
                       editor("FKYH")},
                      variant);
}

QString StafferFieldCaption(const QString &field)
{
    // Keys are lower case and the lookup lowers the field, so "DeptName" and "deptname" both
    // match. A field that is neither here nor in the dictionary gets an empty caption.
    static const QHash<QString, QString> own = {
        {QStringLiteral("deptname"), QStringLiteral("部门名称")}, {QStringLiteral("deptcode"), QStringLiteral("部门编号")},
        {QStringLiteral("xh"), QStringLiteral("序号")},           {QStringLiteral("gl"), QStringLiteral("工龄")},
        {QStringLiteral("bdwgl"), QStringLiteral("本单位工龄")},
    };
    if (const auto it = own.constFind(field.toLower()); it != own.constEnd())
        return *it;
    const FieldDef *f = FindField(kStaffer, field);
    return f ? f->caption : QString();
}

DetailRow BoundRow(const QString &field, EditorKind editor)
{
    DetailRow r;
    r.field = field;
    r.editor = editor;
    return r;
}

QString DetailCaption(const DetailRow &row)
{
    // A row's own caption wins; an empty one falls back to this table or to the dictionary.
    return row.caption.isEmpty() ? StafferFieldCaption(row.field) : row.caption;
}

// Only year and month count. Example: a date in November of year Y, today in March of Y+14: years
// = 14, months = 14*12 + 3 - 11 = 160. Mode 0 gives 160, mode 1 gives 14, mode 2 gives 15, mode 3
// gives 160/12 = 13.
QVariant StafferSeniority(const QDate &date, const QDate &today, int mode)
{
    if (!date.isValid())
        return {};
    const int years = today.year() - date.year();
    const int months = years * 12 + today.month() - date.month();
    switch (mode) {
    case 0:
        return months;
    case 1:
        return years;
    case 2:
        return years + 1;
    case 3:
        return months / 12;
    default:
        return {};
    }
}

void DeclareDeptTreeFields(DataSet &set)
{
    DeclareTableFields(set, QStringLiteral("H_Depart"),
                       {QStringLiteral("Id"), QStringLiteral("LvCode"), QStringLiteral("Code"), QStringLiteral("Name"),
                        QStringLiteral("PLvCode")});
    // The tree's node text is computed per row from Code and Name, for example "[0102]" followed
    // by the name, and is sized 60.
    set.addCalculatedField(QStringLiteral("Text"), QMetaType::QString, [](const DataRow &r) {
        return QVariant(QStringLiteral("[") + r.value(QStringLiteral("Code")).toString() + QStringLiteral("]")
                        + r.value(QStringLiteral("Name")).toString());
    }).setSize(60);
}

// AllStatesText has external linkage because the header declares it; the edit window compares the
// combo's text against it.
const QString AllStatesText = QStringLiteral("所有状态的职员档案");
static const QString kStateSuffix = QStringLiteral("状态的职员档案");

QStringList StateComboTexts()
{
    QStringList out{AllStatesText};
    // Runs on every call and may throw DbError; the all-states entry always comes first, so index
    // 0 means all states.
    QSqlQuery q = AppDb().exec(QStringLiteral("select name from S_DMDZB where dmfl=6 order by id"));
    while (q.next())
        out << q.value(0).toString() + kStateSuffix;
    return out;
}

QString StateOfComboText(const QString &text)
{
    // The all-states entry and an empty combo both give an empty state; any other text is handed
    // to TextBefore with the suffix StateComboTexts appended.
    return text == AllStatesText || text.isEmpty() ? QString() : TextBefore(kStateSuffix, text);
}
