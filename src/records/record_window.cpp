#include "record_window.h"

#include "app_context.h"
#include "choosers.h"
#include "data_grid.h"
#include "data_row.h"
#include "data_set.h"
#include "database.h"
#include "dataset_helpers.h"
#include "editing_window.h"
#include "enter_as_tab.h"
#include "from_excel_form.h"
#include "grid_date_edit.h"
#include "grid_export.h"
#include "grid_title_sort.h"
#include "list_dialogs.h"
#include "program_folder.h"
#include "program_globals.h"
#include "prompter.h"
#include "refused_value.h"
#include "report_objects.h"
#include "save_checks.h"
#include "save_failure.h"
#include "save_transaction.h"
#include "schema_tables.h"
#include "ui_services.h"
#include "update_conflict.h"
#include "clock.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QScopedValueRollback>
#include <QScrollArea>
#include <QSplitter>
#include <QSqlQuery>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

using K = RecordEditorKind;

namespace {

// Passed to TellSaveFailure as the headline of the message shown when SaveBtnClick fails.
const QString kSaveFailed = QStringLiteral("数据存储失败！");

// The staff member's editors, the same in every member but the transfer window.
QList<RecordEditor> staffEditors()
{
    // Five editors: a typed code box that looks the staff member up, a chooser for the name, and
    // three read-only boxes showing lookup fields that buildFields declares on StafferId. The
    // contract kind lists its own set instead, adding IdCard and ZZXL and leaving out the birth
    // date.
    return {{"职员编号", "zybh", K::StaffCode},
            {"职员姓名", "zyname", K::StaffChooser},
            {"职员性别", "sex", K::ReadOnly},
            {"出生日期", "csrq", K::ReadOnly},
            {"所属部门", "deptname", K::ReadOnly}};
}

} // namespace

// A RecordKind drives everything the window builds: table and keyDate shape the load query, fields
// are the stored columns with their grid titles, editors are the detail panel in order, and
// columns are the grid's columns in order. The columns mix stored fields with the lookup names
// (zybh, zyname, sex, csrq, deptname) that buildFields adds. frozenColumns counts the left grid
// columns that stay in place while scrolling sideways.
const RecordKind kTraining{
    .className = "TZYPXGLForm", .objectName = "ZYPXGLForm", .caption = "职员培训管理", .table = "H_PXJL",
    .queryName = "PXGLADOQuery", .keyDate = "KSRQ", .kindWord = "培训记录", .report = "PXJL.rls",
    .gridName = "PXGLDBGridEh", .frozenColumns = 3, .detailHeader = "培训信息维护",
    .fields = {{"PXMC", "培训名称"}, {"PXNR", "培训内容"}, {"PXJG", "培训机构"}, {"KSRQ", "开始日期"},
               {"JSRQ", "结束日期"}, {"PXFY", "培训费"}, {"PXCJ", "结业成绩"}, {"MyMemo", "备注"}},
    .editors = QList<RecordEditor>{{"培训名称", "PXMC"}, {"培训费用", "PXFY"}} + staffEditors()
               + QList<RecordEditor>{{"开始日期", "KSRQ", K::Date}, {"结束日期", "JSRQ", K::Date},
                                     {"结业成绩", "PXCJ"}, {"培训机构", "PXJG"},
                                     {"培训内容", "PXNR", K::Memo}, {"备注", "MyMemo", K::Memo}},
    .columns = {"PXMC", "PXFY", "zybh", "zyname", "sex", "csrq", "KSRQ", "JSRQ", "PXNR", "PXCJ", "PXJG",
                "deptname", "MyMemo"},
};

// A CodeCombo editor carries a code category number in its fourth slot; fillCodeLists passes it as
// the DMFL filter and fills the combo with the matching names from S_DMDZB.
const RecordKind kAssessments{
    .className = "TZYKHGLForm", .objectName = "ZYKHGLForm", .caption = "考核管理", .table = "H_KPJL",
    .queryName = "KPJLADOQuery", .keyDate = "KHRQ", .kindWord = "考核记录", .report = "KHJL.rls",
    .gridName = "KHGLDBGridEh", .frozenColumns = 3, .detailHeader = "考核信息维护",
    .fields = {{"KHLX", "考核类型"}, {"KHQJ", "考核期间"}, {"KHNR", "考核内容"}, {"KHJG", "考核结果"},
               {"KHPJ", "考核评价"}, {"KHR", "考核人"}, {"KHRQ", "考核日期"}},
    .editors = QList<RecordEditor>{{"考核日期", "KHRQ", K::Date}, {"考核类型", "KHLX", K::CodeCombo, 18},
                                   {"考核期间", "KHQJ", K::CodeCombo, 19}}
               + staffEditors()
               + QList<RecordEditor>{{"考核结果", "KHJG", K::CodeCombo, 20}, {"考评人员", "KHR"},
                                     {"考核内容", "KHNR", K::Memo}, {"考核评价", "KHPJ", K::Memo}},
    .columns = {"KHRQ", "KHLX", "KHQJ", "zybh", "zyname", "sex", "csrq", "deptname", "KHNR", "KHPJ", "KHJG", "KHR"},
};

// A List editor brings its own fixed items instead of a code category, so its category slot is 0
// and unused. This kind freezes four grid columns rather than three.
const RecordKind kRewards{
    .className = "TZYJCGLForm", .objectName = "ZYJCGLForm", .caption = "奖惩管理", .table = "H_JCJL",
    .queryName = "JCJLADOQuery", .keyDate = "QFRQ", .kindWord = "奖惩记录", .report = "JCJL.rls",
    .gridName = "JCJLDBGridEh", .frozenColumns = 4, .detailHeader = "奖惩信息维护",
    .fields = {{"JCFL", "奖惩分类"}, {"JCNR", "奖惩内容"}, {"JCJE", "奖惩金额"}, {"QFRQ", "签发日期"},
               {"BZRY", "批准人"}, {"SXRQ", "生效日期"}, {"CXRQ", "撤销日期"}, {"CXYY", "撤销原因"}},
    .editors = QList<RecordEditor>{{"签发日期", "QFRQ", K::Date},
                                   {"奖惩分类", "JCFL", K::List, 0, {"奖励", "处罚"}}}
               + staffEditors()
               + QList<RecordEditor>{{"奖惩金额", "JCJE"}, {"生效日期", "SXRQ", K::Date}, {"批准人员", "BZRY"},
                                     {"撤销日期", "CXRQ", K::Date}, {"撤销原因", "CXYY", K::Memo},
                                     {"奖惩内容", "JCNR", K::Memo}},
    .columns = {"JCFL", "QFRQ", "zybh", "zyname", "sex", "csrq", "deptname", "JCNR", "JCJE", "SXRQ", "BZRY",
                "CXRQ", "CXYY"},
};

// Locked editors are read-only boxes like ReadOnly ones, but they join m_switched, so
// UpdateEditState enables and disables them with the row count. No code in this window writes them
// back, because commitEditors skips both kinds.
const RecordKind kTitles{
    .className = "TZCPDGLForm", .objectName = "ZCPDGLForm", .caption = "职称评定管理", .table = "H_ZCPD",
    .queryName = "ZCPDADOQuery", .keyDate = "QDRQ", .kindWord = "职称评定记录", .report = "ZCPDJL.rls",
    .gridName = "ZCPDDBGridEh", .frozenColumns = 4, .detailHeader = "职称评定信息维护",
    .fields = {{"Name", "职称"}, {"QDRQ", "取得日期"}, {"SPZW", "受聘职务"}, {"PYRQ", "聘用日期"},
               {"DQRQ", "结束日期"}, {"PYDW", "聘用单位"}, {"WYQK", "职称外语"}, {"WYTGRQ", "外语通过日期"},
               {"JSJQK", "职称计算机情况"}, {"JSJTGRQ", "计算机通过日期"}, {"MyMemo", "备注"}},
    .editors = QList<RecordEditor>{{"技术职称", "Name"}, {"取得日期", "QDRQ", K::Date}} + staffEditors()
               + QList<RecordEditor>{{"受聘职务", "SPZW"}, {"聘用日期", "PYRQ", K::Date},
                                     {"结束日期", "DQRQ", K::Date}, {"聘用单位", "PYDW", K::Locked},
                                     {"外语情况", "WYQK", K::Locked}, {"通过日期", "WYTGRQ", K::Date},
                                     {"电脑情况", "JSJQK", K::Locked}, {"通过日期", "JSJTGRQ", K::Date},
                                     {"备注", "MyMemo", K::Memo}},
    .columns = {"Name", "QDRQ", "zybh", "zyname", "sex", "csrq", "deptname", "SPZW", "PYRQ", "DQRQ", "PYDW",
                "WYQK", "WYTGRQ", "JSJQK", "JSJTGRQ"},
};

// The staff editors come first here. As in every kind, keyDate bounds the range that load reads,
// sets the order of the rows and receives today's date when AppendBtnClick adds a row.
const RecordKind kExaminations{
    .className = "TZYTJGLForm", .objectName = "ZYTJGLForm", .caption = "职员体检管理", .table = "H_TJJL",
    .queryName = "TJJLADOQuery", .keyDate = "TJRQ", .kindWord = "体检记录", .report = "TJJL.rls",
    .gridName = "PXGLDBGridEh", .frozenColumns = 3, .detailHeader = "体检信息维护",
    .fields = {{"Tjrq", "体检日期"}, {"Tjyy", "体检医院"}, {"Tjqk", "体检结果"}},
    .editors = staffEditors()
               + QList<RecordEditor>{{"体检日期", "Tjrq", K::Date}, {"体检医院", "Tjyy"},
                                     {"体检结果", "Tjqk", K::Memo}},
    .columns = {"zybh", "zyname", "sex", "csrq", "Tjrq", "Tjyy", "Tjqk", "deptname"},
};

// numberField adds the contract number to the name that conflictName gives a conflicting row. The
// Contracts variant also brings a vertical split, the contract status combo, the import button,
// the Xh row number column, the IdCard and ZZXL staff lookups and the grey colouring of expired
// rows.
const RecordKind kContracts{
    .className = "TRSHTGLForm", .objectName = "RSHTGLForm", .caption = "人事合同管理", .table = "H_HTGL",
    .queryName = "HTGLADOQuery", .keyDate = "QDRQ", .kindWord = "合同记录", .report = "HTJL.rls",
    .gridName = "HTGLDBGridEh", .frozenColumns = 3, .detailHeader = "合同信息维护", .numberField = "HTBH",
    .fields = {{"HTBH", "合同编号"}, {"HTLX", "合同类型"}, {"HTMC", "合同名称"}, {"QDRQ", "签订日期"},
               {"KSRQ", "合同生效日期"}, {"SXRQ", "合同结束日期"}, {"QDDW", "签订单位"}, {"DWDB", "单位代表"},
               {"MyMemo", "备注"}, {"LYSCH", "养老手册编号"}, {"SFXB", "是否协保"}, {"HTZT", "合同状况"},
               {"SFQRZ", "是否全日制"}, {"FWKSRQ", "服务开始日期"}, {"FWJSRQ", "服务结束日期"},
               {"SYKSRQ", "试用开始日期"}, {"SYJSRQ", "试用结束日期"}, {"SFBSMMTK", "是否保守商业秘密条款"},
               {"SFJZXZTK", "是否有竞业限制约定"}, {"SFCSHK", "是否城市户口"}, {"OldIdCard", "初始身份证号码"}},
    .editors = {{"合同编号", "HTBH"},
                {"合同类型", "HTLX", K::CodeCombo, 17},
                {"合同名称", "HTMC"},
                {"合同状况", "HTZT", K::CodeCombo, 41},
                {"职员编号", "zybh", K::StaffCode},
                {"职员姓名", "zyname", K::StaffChooser},
                {"职员性别", "sex", K::ReadOnly},
                {"所属部门", "deptname", K::ReadOnly},
                {"身份证号", "IdCard", K::ReadOnly},
                {"文化程度", "ZZXL", K::ReadOnly},
                {"是否城市户口", "SFCSHK", K::List, 0, {"是", "否"}},
                {"是否有竞业限制约定", "SFJZXZTK", K::List, 0, {"是", "否"}},
                {"是否保守商业秘密条款", "SFBSMMTK", K::List, 0, {"是", "否"}},
                {"是否全日制", "SFQRZ", K::List, 0, {"是", "否"}},
                {"是否协保", "SFXB", K::List, 0, {"是", "否"}},
                {"初始身份证号码", "OldIdCard"},
                {"签订日期", "QDRQ", K::Date},
                {"合同生效日期", "KSRQ", K::Date},
                {"合同结束日期", "SXRQ", K::Date},
                {"服务开始日期", "FWKSRQ", K::Date},
                {"服务结束日期", "FWJSRQ", K::Date},
                {"试用开始日期", "SYKSRQ", K::Date},
                {"试用结束日期", "SYJSRQ", K::Date},
                {"养老手册编号", "LYSCH"},
                {"备注", "MyMemo", K::Memo}},
    .columns = {"Xh", "HTBH", "HTLX", "HTMC", "HTZT", "zybh", "zyname", "sex", "IdCard", "csrq", "deptname", "ZZXL",
                "LYSCH", "SFCSHK", "QDRQ", "KSRQ", "SXRQ", "FWKSRQ", "FWJSRQ", "SYKSRQ", "SYJSRQ", "SFBSMMTK",
                "SFJZXZTK", "SFQRZ", "SFXB", "OldIdCard", "MyMemo"},
    .variant = RecordVariant::Contracts,
};

// The transfer editors read calculated fields (StafferCode, DQBMName and the like) instead of
// lookup fields, because their staff and department text comes from caches that this window itself
// changes. tabOrder sets the editors' Tab chain and puts the two department choosers last.
// MyMemo's empty title leaves that field without a label, since addData sets a label only when the
// title is not empty.
const RecordKind kTransfers{
    .className = "TZYDDGLForm", .objectName = "ZYDDGLForm", .caption = "职员调动管理", .table = "H_DDJL",
    .queryName = "ZYDDADOQuery", .keyDate = "DDRQ", .kindWord = "调动记录", .report = "DDJL.rls",
    .gridName = "DDJLDBGridEh", .frozenColumns = 3, .detailHeader = "职员调动信息维护",
    .fields = {{"DDRQ", "调动日期"}, {"DQDW", "调前单位"}, {"DHDW", "调后单位"}, {"DQBM", "调前部门"},
               {"DHBM", "调后部门"}, {"DQZW", "调前职务"}, {"DHZW", "调后职务"}, {"DDYY", "调动原因"},
               {"JBRY", "经办人"}, {"MyMemo", ""}},
    .editors = {{"调动日期", "DDRQ", K::Date},
                {"职员编号", "StafferCode", K::StaffCode},
                {"职员姓名", "StafferName", K::StaffChooser},
                {"职员性别", "StafferSex", K::ReadOnly},
                {"出生日期", "StafferCSRQ", K::ReadOnly},
                {"调前部门", "DQBMName", K::DeptBefore},
                {"调后部门", "DHBMName", K::DeptAfter},
                {"调前职务", "DQZW"},
                {"调后职务", "DHZW"},
                {"经办人员", "JBRY"},
                {"调动原因", "DDYY", K::Memo}},
    .columns = {"DDRQ", "StafferCode", "StafferName", "StafferSex", "StafferCSRQ", "DQBMName", "DHBMName", "DQZW",
                "DHZW", "DDYY", "JBRY"},
    .tabOrder = {"DDRQ", "StafferCode", "StafferName", "StafferSex", "StafferCSRQ", "DQZW", "DHZW", "JBRY", "DQBMName",
                 "DHBMName"},
    .variant = RecordVariant::Transfers,
};

namespace {

// A memo box that says when the operator leaves it, as a line edit does.
class MemoBox : public QPlainTextEdit {
public:
    using QPlainTextEdit::QPlainTextEdit;
    // Set by buildDetailPanel to write the memo into the record; the destructor clears it, because
    // it is a plain callback that a disconnect cannot reach.
    std::function<void()> left;

protected:
    void focusOutEvent(QFocusEvent *event) override
    {
        QPlainTextEdit::focusOutEvent(event);
        // Runs after the base class has handled the focus change, so the memo no longer has the
        // focus when the record is written and showCurrent repaints it.
        if (left)
            left();
    }
};

// A read-only box with an ellipsis button that opens a chooser.
QLineEdit *buttonEdit(QWidget *parent, const std::function<void()> &clicked)
{
    // The box stays read-only: a value arrives only through the chooser that clicked opens, which
    // writes the record, and the data set's signals then repaint the box through showCurrent.
    auto *edit = new QLineEdit(parent);
    edit->setReadOnly(true);
    QAction *button = edit->addAction(parent->style()->standardIcon(QStyle::SP_FileDialogContentsView),
                                      QLineEdit::TrailingPosition);
    button->setText(QStringLiteral("..."));
    // The edit is the connection's context, so the connection ends when the box is destroyed.
    QObject::connect(button, &QAction::triggered, edit, clicked);
    return edit;
}

// The text an editor shows.
QString shownText(const QWidget *w)
{
    // Used to compare an editor's content with the refused text. A GridDateEdit is a QLineEdit and
    // so gives its raw text here, invalid dates included; any other widget gives an empty string.
    if (const auto *memo = qobject_cast<const QPlainTextEdit *>(w))
        return memo->toPlainText();
    if (const auto *combo = qobject_cast<const QComboBox *>(w))
        return combo->currentText();
    if (const auto *edit = qobject_cast<const QLineEdit *>(w))
        return edit->text();
    return {};
}

// Gives the text that both fills a line edit and decides in writeEditor whether a value changed,
// so two values count as equal when they print the same. A double prints with up to 15 significant
// digits, so 2.5 shows as "2.5", and a typed "2.50" differs from it and is written. A null value
// gives an empty string.
QString displayOf(const QVariant &value)
{
    if (value.isNull())
        return {};
    if (value.typeId() == QMetaType::QDate)
        return GridDateEdit::toText(value.toDate());
    if (value.typeId() == QMetaType::Double)
        return QString::number(value.toDouble(), 'g', 15);
    return value.toString();
}

} // namespace

// Creation order matters: the fields must exist before buildGrid adds columns for them, and the
// editors must exist before the signals call showCurrent. FormCreate runs last, once every editor
// is in place.
RecordWindow::RecordWindow(const RecordKind &kind, QWidget *parent)
    : QWidget(parent), m_kind(kind)
{
    setObjectName(kind.objectName);
    setWindowTitle(kind.caption);

    RecordQuery = new DataSet(this);
    RecordQuery->setObjectName(kind.queryName);
    StafferADOQuery = new DataSet(this);
    StafferADOQuery->setObjectName(QStringLiteral("StafferADOQuery"));
    // Only the transfer window writes staff rows, through department moves, so its staff cache
    // stays writable; the department cache and the staff cache of every other kind are read-only.
    if (kind.variant == RecordVariant::Transfers) {
        DeptADOQuery = new DataSet(this);
        DeptADOQuery->setObjectName(QStringLiteral("DeptADOQuery"));
        DeptADOQuery->setReadOnly(true);
    } else {
        StafferADOQuery->setReadOnly(true);
    }
    buildFields();
    buildToolBar();
    buildGrid();

    // The contract panel lies under the grid and the other panels beside it; the stretch factors
    // give any extra space to the grid, and neither part can be collapsed to nothing.
    auto *splitter = new QSplitter(kind.variant == RecordVariant::Contracts ? Qt::Vertical : Qt::Horizontal, this);
    splitter->setObjectName(QStringLiteral("Splitter"));
    splitter->addWidget(Grid);
    splitter->addWidget(buildDetailPanel());
    splitter->setStretchFactor(0, 1);
    splitter->setStretchFactor(1, 0);
    splitter->setChildrenCollapsible(false);
    if (kind.variant == RecordVariant::Contracts)
        splitter->setSizes({400, 295});
    else
        splitter->setSizes({700, 241});

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(ToolBar);
    layout->addWidget(splitter, 1);
    resize(1000, 640);

    new EnterAsTab(this, EnterAsTab::Mode::EditingWindow);

    // Any move, post, view reset or state change of RecordQuery repaints the editors. While a
    // repaint runs, the m_showing flag stops a signal raised during it from starting another one.
    for (auto signal : {&DataSet::afterScroll, &DataSet::afterPost, &DataSet::viewReset, &DataSet::stateChanged})
        connect(RecordQuery, signal, this, &RecordWindow::showCurrent);
    connect(RecordQuery, &DataSet::fieldChanged, this, &RecordWindow::showCurrent);

    // m_opened records whether the caches and the first load were read; FormCreate has already
    // told the operator about any database error.
    m_opened = FormCreate();
    // Only transfer rows hold department codes, so only the transfer window follows the department
    // window's saves.
    if (m_kind.variant == RecordVariant::Transfers)
        connect(&AppContext::instance().notices(), &AppNotices::departmentsSaved, this, &RecordWindow::followDepartments);
}

RecordWindow::~RecordWindow()
{
    // Whatever holds the focus, the window's end writes nothing: an editor losing the focus as
    // its window goes must not reach this half-destroyed window.
    for (QWidget *w : std::as_const(m_editors)) {
        QObject::disconnect(w, nullptr, this, nullptr);
        w->removeEventFilter(this);
        // A combo is typed into through its inner line edit, which received the event filter and
        // the editingFinished connection, so that line edit is detached too.
        if (auto *combo = qobject_cast<QComboBox *>(w); combo && combo->lineEdit()) {
            QObject::disconnect(combo->lineEdit(), nullptr, this, nullptr);
            combo->lineEdit()->removeEventFilter(this);
        }
        // MemoBox's callback is not a signal connection, so the disconnect above does not reach it
        // and it is cleared by hand.
        if (auto *memo = dynamic_cast<MemoBox *>(w))
            memo->left = nullptr;
    }
}

// Declares every field of RecordQuery before anything is opened: the kind's stored fields first,
// then the Id key (read-only, and used as the key when saving) and StafferId, then the staff
// columns as lookup fields, or as calculated fields for transfers.
void RecordWindow::buildFields()
{
    // Types and sizes are the schema's; the titles are the window's own.
    const auto addData = [this](const QString &name, const QString &title) {
        // The schema supplies each field's type, and a text field also takes its schema size as
        // its length; fields of other types pass 0.
        const FieldDef *def = FindField(m_kind.table, name);
        Q_ASSERT(def);
        DataField &f = RecordQuery->addField(name, FieldMetaType(def->type), def->type == FieldType::Text ? def->size : 0);
        if (!title.isEmpty())
            f.setLabel(title);
        return &f;
    };
    for (const RecordField &f : m_kind.fields)
        addData(f.name, f.title);
    addData(QStringLiteral("Id"), {})->setReadOnly(true);
    addData(QStringLiteral("StafferId"), {});

    // These names must match the select in FormCreate, which fills the staff cache by column name.
    StafferADOQuery->addField(QStringLiteral("id"), QMetaType::QString, 20);
    StafferADOQuery->addField(QStringLiteral("code"), QMetaType::QString, 20);
    StafferADOQuery->addField(QStringLiteral("name"), QMetaType::QString, 20);
    StafferADOQuery->addField(QStringLiteral("sex"), QMetaType::QString, 2);
    StafferADOQuery->addField(QStringLiteral("csrq"), QMetaType::QDate);

    if (m_kind.variant == RecordVariant::Transfers) {
        StafferADOQuery->addField(QStringLiteral("DeptId"), QMetaType::QString, 20);
        StafferADOQuery->addField(QStringLiteral("DeptLvCode"), QMetaType::QString, 20);
        DeptADOQuery->addField(QStringLiteral("Id"), QMetaType::QString, 20);
        DeptADOQuery->addField(QStringLiteral("LvCode"), QMetaType::QString, 20).setLabel(QStringLiteral("层次号码"));
        DeptADOQuery->addField(QStringLiteral("Code"), QMetaType::QString, 20).setLabel(QStringLiteral("分类编号"));
        DeptADOQuery->addField(QStringLiteral("Name"), QMetaType::QString, 80).setLabel(QStringLiteral("分类名称"));
        DeptADOQuery->addField(QStringLiteral("PLvCode"), QMetaType::QString, 20).setLabel(QStringLiteral("父层次号"));

        // Read from the window's own lists as they stand, the staff moves of the cache included.
        const auto dept = [this](const char *codeField) {
            return [this, codeField](const DataRow &row) {
                return DeptADOQuery->lookup(QStringLiteral("LvCode"), row.value(QString::fromLatin1(codeField)),
                                            QStringLiteral("Name"));
            };
        };
        // An empty StafferId, as AppendBtnClick writes, gives a null value without any lookup.
        const auto staff = [this](const char *field) {
            return [this, field](const DataRow &row) {
                const QVariant id = row.value(QStringLiteral("StafferId"));
                if (id.toString().isEmpty())
                    return QVariant();
                return StafferADOQuery->lookup(QStringLiteral("id"), id, QString::fromLatin1(field));
            };
        };
        RecordQuery->addCalculatedField(QStringLiteral("DQBMName"), QMetaType::QString, dept("DQBM"))
            .setLabel(QStringLiteral("调前部门")).setSize(30);
        RecordQuery->addCalculatedField(QStringLiteral("DHBMName"), QMetaType::QString, dept("DHBM"))
            .setLabel(QStringLiteral("调后部门")).setSize(30);
        RecordQuery->addCalculatedField(QStringLiteral("StafferCode"), QMetaType::QString, staff("code"))
            .setLabel(QStringLiteral("职员编号")).setSize(20);
        RecordQuery->addCalculatedField(QStringLiteral("StafferName"), QMetaType::QString, staff("name"))
            .setLabel(QStringLiteral("职员姓名")).setSize(20);
        RecordQuery->addCalculatedField(QStringLiteral("StafferSex"), QMetaType::QString, staff("sex"))
            .setLabel(QStringLiteral("性别")).setSize(20);
        RecordQuery->addCalculatedField(QStringLiteral("StafferCSRQ"), QMetaType::QDate, staff("csrq"))
            .setLabel(QStringLiteral("出生日期"));
        // AssignDeptAfter and discardStaffMoves change staff rows, and the staff columns above
        // read those rows, so every change to the staff cache makes the record rows compute their
        // values again.
        connect(StafferADOQuery, &DataSet::dataMutated, RecordQuery, &DataSet::refreshCalculatedFields);
        // The transfer window's staff columns are done; the lookup fields below are for the other
        // kinds only.
        return;
    }

    if (m_kind.variant == RecordVariant::Contracts) {
        StafferADOQuery->addField(QStringLiteral("IdCard"), QMetaType::QString, 18);
        StafferADOQuery->addField(QStringLiteral("ZZXL"), QMetaType::QString, 20);
    }
    StafferADOQuery->addField(QStringLiteral("DeptCode"), QMetaType::QString, 20);
    StafferADOQuery->addField(QStringLiteral("Deptname"), QMetaType::QString, 80);

    struct Lookup {
        const char *name, *title, *result;
        int size;
    };
    // Each entry becomes a lookup field in which the row's StafferId, matched against the staff
    // cache's id, gives the named result column; the last number is the field size, and 0 for the
    // date.
    QList<Lookup> lookups{{"zybh", "职员编号", "code", 20},
                          {"zyname", "职员姓名", "name", 10},
                          {"sex", "性别", "sex", 4},
                          {"csrq", "出生日期", "csrq", 0},
                          {"deptname", "所属部门", "Deptname", 50}};
    if (m_kind.variant == RecordVariant::Contracts)
        lookups += {{"IdCard", "身份证号", "IdCard", 18}, {"ZZXL", "文化程度", "ZZXL", 20}};
    for (const Lookup &l : lookups)
        RecordQuery->addLookupField(QString::fromUtf8(l.name), QStringLiteral("StafferId"), StafferADOQuery,
                                    QStringLiteral("id"), QString::fromUtf8(l.result))
            .setLabel(QString::fromUtf8(l.title))
            .setSize(l.size);
    // A row number taken from recNo; a row whose recNo is 0 or less shows an empty cell.
    if (m_kind.variant == RecordVariant::Contracts)
        RecordQuery->addCalculatedField(QStringLiteral("Xh"), QMetaType::Int,
                                        [](const DataRow &row) { return row.recNo() > 0 ? QVariant(row.recNo()) : QVariant(); })
            .setLabel(QStringLiteral("序号"));
}

// The date boxes and the status combo take effect only when RefreshBtnClick runs; load keeps its
// own text of the range it actually read, which printing uses.
void RecordWindow::buildToolBar()
{
    ToolBar = new QToolBar(this);
    ToolBar->setObjectName(QStringLiteral("ToolBar"));
    ToolBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    const auto button = [this](const char *name, const char *caption, const char *hint, QStyle::StandardPixmap icon,
                               const QKeySequence &keys = {}) {
        QAction *a = AddWindowAction(this, ToolBar, QString::fromLatin1(name), QString::fromUtf8(caption), icon, keys);
        a->setToolTip(QString::fromUtf8(hint));
        return a;
    };
    ToolBar->addWidget(new QLabel(QStringLiteral("从"), ToolBar));
    minDateEdit = new GridDateEdit(ToolBar);
    minDateEdit->setObjectName(QStringLiteral("minDateEdit"));
    ToolBar->addWidget(minDateEdit);
    ToolBar->addWidget(new QLabel(QStringLiteral("至"), ToolBar));
    maxDateEdit = new GridDateEdit(ToolBar);
    maxDateEdit->setObjectName(QStringLiteral("maxDateEdit"));
    ToolBar->addWidget(maxDateEdit);
    // Both boxes are sized from the font's width of a full date plus room for the box's own parts,
    // so the text fits at any font size.
    for (GridDateEdit *box : {minDateEdit, maxDateEdit})
        box->setFixedWidth(box->fontMetrics().horizontalAdvance(QStringLiteral("2024-12-31")) + 48);
    if (m_kind.variant == RecordVariant::Contracts) {
        ToolBar->addWidget(new QLabel(QStringLiteral(" 的"), ToolBar));
        StateComboBox = new QComboBox(ToolBar);
        StateComboBox->setObjectName(QStringLiteral("StateComboBox"));
        StateComboBox->addItems({QStringLiteral("所有合同"), QStringLiteral("有效合同"), QStringLiteral("失效合同")});
        StateComboBox->setCurrentIndex(0);
        ToolBar->addWidget(StateComboBox);
    } else {
        ToolBar->addWidget(new QLabel(QStringLiteral(" 的") + m_kind.kindWord + QLatin1Char(' '), ToolBar));
    }
    RefreshBtn = button("RefreshBtn", "刷新", "刷新", QStyle::SP_BrowserReload);
    ToolBar->addSeparator();
    AppendBtn = button("AppendBtn", "增加", "增加", QStyle::SP_FileDialogNewFolder, QKeySequence(Qt::CTRL | Qt::Key_A));
    Delbtn = button("Delbtn", "删除", "删除", QStyle::SP_TrashIcon, QKeySequence(Qt::CTRL | Qt::Key_D));
    ChangBtn = button("ChangBtn", "批量修改", "批量修改", QStyle::SP_FileDialogDetailedView);
    SaveBtn = button("SaveBtn", "保存", "保存", QStyle::SP_DialogSaveButton, QKeySequence(Qt::CTRL | Qt::Key_S));
    if (m_kind.variant == RecordVariant::Contracts) {
        ToolBar->addSeparator();
        FromExcelBtn = button("FromExcelBtn", "导入", "导入", QStyle::SP_ArrowDown);
    }
    ToExcelBtn = button("ToExcelBtn", "导出", "将档案数据导出到Excel文件", QStyle::SP_ArrowUp);
    ToolBar->addSeparator();
    PrintBtn = button("PrintBtn", "打印", "打印", QStyle::SP_FileIcon);
    DisnBtn = button("DisnBtn", "设计", "设计", QStyle::SP_FileDialogInfoView);
    ToolBar->addSeparator();
    SetBtn = button("SetBtn", "设置", "设置档案列表的显示", QStyle::SP_FileDialogListView, QKeySequence(Qt::CTRL | Qt::Key_T));
    LookUpBtn = button("LookUpBtn", "查找", "查找", QStyle::SP_FileDialogContentsView);
    ToolBar->addSeparator();
    CloseBtn = button("CloseBtn", "返回", "返回", QStyle::SP_DialogCloseButton, QKeySequence(Qt::CTRL | Qt::Key_Q));

    connect(RefreshBtn, &QAction::triggered, this, &RecordWindow::RefreshBtnClick);
    connect(AppendBtn, &QAction::triggered, this, &RecordWindow::AppendBtnClick);
    connect(Delbtn, &QAction::triggered, this, &RecordWindow::DelbtnClick);
    connect(ChangBtn, &QAction::triggered, this, &RecordWindow::ChangBtnClick);
    connect(SaveBtn, &QAction::triggered, this, &RecordWindow::SaveBtnClick);
    // FromExcelBtn exists only in the contract window and is null everywhere else.
    if (FromExcelBtn)
        connect(FromExcelBtn, &QAction::triggered, this, &RecordWindow::FromExcelBtnClick);
    connect(ToExcelBtn, &QAction::triggered, this, &RecordWindow::ToExcelBtnClick);
    connect(PrintBtn, &QAction::triggered, this, &RecordWindow::PrintBtnClick);
    connect(DisnBtn, &QAction::triggered, this, &RecordWindow::DisnBtnClick);
    connect(SetBtn, &QAction::triggered, this, &RecordWindow::SetBtnClick);
    connect(LookUpBtn, &QAction::triggered, this, &RecordWindow::LookUpBtnClick);
    connect(CloseBtn, &QAction::triggered, this, &RecordWindow::CloseBtnClick);
}

// The grid only displays rows; all editing goes through the detail panel's editors.
void RecordWindow::buildGrid()
{
    Grid = new DataGrid(this);
    Grid->setObjectName(m_kind.gridName);
    Grid->setDataSet(RecordQuery);
    // The grid starts with no columns and then gets the kind's columns in order, so the frozen
    // count below counts from the first of them.
    Grid->clearColumns();
    for (const QString &field : m_kind.columns) {
        GridColumn &c = Grid->addColumn(field);
        c.setTitleAlignment(Qt::AlignCenter);
        if (field == QLatin1String("StafferSex"))
            c.setAlignment(Qt::AlignCenter);
        if (field == QLatin1String("DDYY") || field == QLatin1String("JBRY"))
            c.setTitleButton(false);
    }
    Grid->setReadOnly(true);
    Grid->setFrozenCount(m_kind.frozenColumns);
    // Another record waits while a value typed for this one is refused.
    Grid->setRowMoveGuard([this] { return commitEditors(); });
    // Lookup columns sort by what they show; calculated ones (the transfer window's staff and
    // departments, the contract numbers) cannot sort and leave order and title as they are.
    connect(Grid, &DataGrid::titleBtnClick, this, [this](int, GridColumn *column) { GridTitleSort(Grid, column); });
    if (m_kind.variant == RecordVariant::Contracts) {
        // A contract whose end date SXRQ is today or earlier is painted grey, the same rule by
        // which load's "SXRQ<=:today" counts a contract as expired. A row with no valid end date
        // keeps the default colour.
        Grid->setRowColorFunction([this](int viewRow) {
            const QDate end = RecordQuery->valueAt(viewRow, RecordQuery->fieldIndex(QStringLiteral("SXRQ"))).toDate();
            if (end.isValid() && UiServices::clock().today() >= end)
                return expiredColor();
            return QColor();
        });
    }
}

// Shared by the grid's row colour and the legend below the contract panel, so the two always
// match.
QColor RecordWindow::expiredColor()
{
    // The system colour of an active window's border, as the classic desktop paints it.
    return QColor(0xB4, 0xB4, 0xB4);
}

// Builds one editor per RecordEditor and registers it in m_editors under its lower-cased field
// name. Every editor except the ReadOnly ones joins m_switched so UpdateEditState can switch it,
// and the event filter catches Escape and leaving a refused editor.
QWidget *RecordWindow::buildDetailPanel()
{
    auto *panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("DetailPanel"));
    auto *outer = new QVBoxLayout(panel);
    outer->setContentsMargins(2, 2, 2, 2);
    auto *title = new QLabel(m_kind.detailHeader, panel);
    title->setAlignment(Qt::AlignCenter);
    title->setFrameShape(QFrame::Panel);
    title->setFrameShadow(QFrame::Raised);
    title->setMinimumHeight(title->sizeHint().height() + 8);
    outer->addWidget(title);

    const bool wide = m_kind.variant == RecordVariant::Contracts;
    auto *body = new QWidget(panel);
    // The wide contract panel lays its forms side by side, so each new form becomes a column; the
    // other panels stack one form.
    auto *bodyLayout = wide ? static_cast<QBoxLayout *>(new QHBoxLayout(body)) : new QVBoxLayout(body);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    QList<QFormLayout *> forms;
    const auto newForm = [&] {
        auto *form = new QFormLayout;
        form->setLabelAlignment(Qt::AlignRight);
        bodyLayout->addLayout(form);
        forms << form;
        return form;
    };
    QFormLayout *form = newForm();
    // Counts the rows in the current form. In the contract panel a new form starts after 9 rows:
    // its 24 non-memo editors fill columns of 9, 9 and 6.
    int inForm = 0;
    for (const RecordEditor &e : m_kind.editors) {
        QWidget *w = nullptr;
        const QString field = e.field;
        switch (e.kind) {
        case K::Text: {
            auto *edit = new QLineEdit(body);
            // The RecordEditor is captured by value, so each lambda keeps its own field and
            // caption after the loop moves on.
            connect(edit, &QLineEdit::editingFinished, this, [this, edit, e] { writeEditor(e, edit->text()); });
            w = edit;
            break;
        }
        case K::StaffCode: {
            // Only a number typed looks the staff member up; passing through the box does not.
            auto *edit = new QLineEdit(body);
            // editingFinished also fires when the focus only passes through, so the modified flag,
            // which showCurrent clears, tells a typed number apart from a shown one.
            connect(edit, &QLineEdit::editingFinished, this, [this, edit] {
                if (!edit->isModified())
                    return;
                edit->setModified(false);
                StaffCodeEntered(edit->text());
            });
            w = edit;
            break;
        }
        case K::Date: {
            auto *edit = new GridDateEdit(body);
            // Text that is no date goes to the field as typed, to be refused like any other value.
            const auto commit = [this, edit, e] { writeEditor(e, edit->value()); };
            connect(edit, &QLineEdit::editingFinished, this, commit);
            // A day picked from the calendar. Not at each key: text being typed (a refused
            // date being corrected) is tried when the box is left or a command takes it.
            connect(edit, &GridDateEdit::datePicked, this, commit);
            w = edit;
            break;
        }
        case K::CodeCombo:
        case K::List: {
            auto *combo = new QComboBox(body);
            combo->setEditable(true);
            combo->addItems(e.items);
            // No item is chosen at first; showCurrent later sets the combo's edit text from the
            // record.
            combo->setCurrentIndex(-1);
            // activated covers a pick from the list and editingFinished covers typed text; when
            // both fire for one value, the second call finds the record already equal and writes
            // nothing.
            connect(combo, &QComboBox::activated, this, [this, combo, e] { writeEditor(e, combo->currentText()); });
            connect(combo->lineEdit(), &QLineEdit::editingFinished, this,
                    [this, combo, e] { writeEditor(e, combo->currentText()); });
            w = combo;
            break;
        }
        case K::Locked:
        case K::ReadOnly: {
            auto *edit = new QLineEdit(body);
            edit->setReadOnly(true);
            w = edit;
            break;
        }
        case K::StaffChooser:
            // A cancelled chooser returns nothing, and the record stays as it was.
            w = buttonEdit(body, [this] {
                if (const auto chosen = ChooseStaffer())
                    AssignStaffer(chosen->id, chosen->deptLvCode);
            });
            break;
        case K::DeptBefore:
            // The department before the transfer needs only the level code; the department after
            // also takes the id, because AssignDeptAfter moves the staff member in the staff
            // cache.
            w = buttonEdit(body, [this] {
                if (const auto chosen = ChooseDept())
                    AssignDeptBefore(chosen->lvCode);
            });
            break;
        case K::DeptAfter:
            w = buttonEdit(body, [this] {
                if (const auto chosen = ChooseDept())
                    AssignDeptAfter(chosen->id, chosen->lvCode);
            });
            break;
        // Memos sit in their own group boxes in the outer layout, outside the forms. Their object
        // name ends in DBMemo rather than Edit, and the continue skips the form registration that
        // follows.
        case K::Memo: {
            auto *group = new QGroupBox(e.caption, panel);
            auto *memo = new MemoBox(group);
            memo->setObjectName(field + QStringLiteral("DBMemo"));
            memo->left = [this, memo, e] { writeEditor(e, memo->toPlainText()); };
            auto *groupLayout = new QVBoxLayout(group);
            groupLayout->addWidget(memo);
            outer->addWidget(group, 1);
            m_editors.insert(field.toLower(), memo);
            memo->installEventFilter(this);
            m_switched << memo;
            continue;
        }
        }
        w->setObjectName(field + QStringLiteral("Edit"));
        // With inForm at 9 the current form is full, so a new column starts and the count begins
        // again.
        if (wide && inForm == 9) {   // the contract panel lies below the grid: three columns of editors
            form = newForm();
            inForm = 0;
        }
        form->addRow(e.caption, w);
        ++inForm;
        m_editors.insert(field.toLower(), w);
        // A combo's key presses and focus go to its inner line edit, so the filter sits there;
        // eventFilter maps that line edit back to the combo.
        if (auto *combo = qobject_cast<QComboBox *>(w))
            combo->lineEdit()->installEventFilter(this);
        else
            w->installEventFilter(this);
        // ReadOnly boxes are never switched and stay enabled whether rows are loaded or not.
        if (e.kind != K::ReadOnly)
            m_switched << w;
    }
    // The forms go in at index 1, right after the title and above the memo groups added during the
    // loop, whatever order the editors came in.
    outer->insertWidget(1, body);
    // Chains each listed editor to the next one; only the transfer kind has a list, and with an
    // empty list the loop does not run.
    for (qsizetype i = 1; i < m_kind.tabOrder.size(); ++i)
        setTabOrder(editor(m_kind.tabOrder.at(i - 1)), editor(m_kind.tabOrder.at(i)));
    if (!wide)
        outer->addStretch(0);
    if (wide) {
        // The legend of the row colours.
        auto *legend = new QWidget(panel);
        legend->setObjectName(QStringLiteral("LegendBar"));
        auto *l = new QHBoxLayout(legend);
        l->setContentsMargins(0, 0, 0, 0);
        const auto box = [legend](const QString &text, const QColor &color) {
            auto *label = new QLabel(text, legend);
            label->setFrameShape(QFrame::Box);
            label->setAlignment(Qt::AlignCenter);
            label->setMinimumWidth(90);
            label->setAutoFillBackground(true);
            QPalette p = label->palette();
            p.setColor(QPalette::Window, color);
            label->setPalette(p);
            return label;
        };
        l->addWidget(box(QStringLiteral("有效合同"), Qt::white));
        l->addWidget(box(QStringLiteral("失效合同"), expiredColor()));
        l->addStretch(1);
        outer->addWidget(legend);
    }
    return panel;
}

// The staff cache is opened before the records because the staff columns of RecordQuery read it as
// rows load. Returns false after telling the operator of any database error.
bool RecordWindow::FormCreate()
{
    try {
        Database &db = AppDb();
        if (m_kind.variant == RecordVariant::Transfers) {
            StafferADOQuery->open(db, QStringLiteral("Select id,code,name,sex,csrq,DeptId,DeptLvCode from H_Staffer"));
            DeptADOQuery->open(db, QStringLiteral("select * from H_Depart order by Lvcode"));
        } else {
            // The contract window's staff cache also carries the identity card and education
            // columns that its extra lookups read.
            const QString extra = m_kind.variant == RecordVariant::Contracts ? QStringLiteral("a.IdCard,a.ZZXL,") : QString();
            StafferADOQuery->open(db, QStringLiteral("Select a.id,a.code,a.name,a.sex,a.csrq,") + extra
                                          + QStringLiteral("b.code as DeptCode,b.name as Deptname "
                                                           "from H_Staffer a,H_Depart b where a.Deptid=b.id"));
        }
        fillCodeLists();
        // From the first day of the previous month to today.
        const QDate today = UiServices::clock().today();
        // The default range starts on the first day of the previous month: from the 15th of a
        // month it starts on the 1st of the month before, and in January it starts on 1 December
        // of the year before.
        const QDate from = QDate(today.year(), today.month(), 1).addMonths(-1);
        maxDateEdit->setDate(today);
        minDateEdit->setDate(from);
        if (!load(from, today))
            return false;
    } catch (const DbError &e) {
        UiServices::prompter().error(e.message());
        return false;
    }
    return true;
}

// Runs one query per CodeCombo editor, replacing the combo's items with the names of that editor's
// code category and leaving no item chosen.
void RecordWindow::fillCodeLists()
{
    for (const RecordEditor &e : m_kind.editors) {
        if (e.kind != K::CodeCombo)
            continue;
        auto *combo = qobject_cast<QComboBox *>(editor(e.field));
        QSqlQuery q = AppDb().exec(QStringLiteral("select name from S_DMDZB where DMFL=:dmfl order by code,id"),
                                   QVariantMap{{QStringLiteral("dmfl"), e.codeCategory}});
        combo->clear();
        while (q.next())
            combo->addItem(q.value(0).toString());
        combo->setCurrentIndex(-1);
    }
}

// Empty for every kind except contracts, so the range text of the other kinds starts with the
// date.
QString RecordWindow::stateText() const
{
    return StateComboBox ? StateComboBox->currentText() : QString();
}

// The table and the date column come from the kind, and the dates are bound as parameters. For
// training the query reads "SELECT * FROM H_PXJL where KSRQ>=:minDate and KSRQ<=:maxDate order by
// KSRQ". The status filter and then the scope filter are inserted before the closing order clause.
bool RecordWindow::load(const QDate &minDate, const QDate &maxDate)
{
    QString sql = QStringLiteral("SELECT * FROM %1 where %2>=:minDate and %2<=:maxDate ").arg(m_kind.table, m_kind.keyDate);
    QVariantMap params{{QStringLiteral("minDate"), minDate}, {QStringLiteral("maxDate"), maxDate}};
    if (StateComboBox) {
        // Valid: the end date after today; expired: today or earlier; no end date: neither.
        const int state = StateComboBox->currentIndex();
        // Index 0, all contracts, adds no filter, so contracts with no end date appear only under
        // that index.
        if (state == 1 || state == 2) {
            sql += state == 1 ? QStringLiteral("and SXRQ>:today ") : QStringLiteral("and SXRQ<=:today ");
            params.insert(QStringLiteral("today"), UiServices::clock().today());
        }
    }
    try {
        // A record of nobody (his staff member deleted) is in no department: outside every
        // restricted scope.
        if (restrictedScope())
            sql += QStringLiteral("and StafferId in (select Id from H_Staffer) ");
        sql += QStringLiteral("order by ") + m_kind.keyDate;
        // The data set is closed before it is reopened with the new query, which replaces the rows
        // shown.
        RecordQuery->close();
        RecordQuery->open(AppDb(), sql, params);
    } catch (const DbError &e) {
        UiServices::prompter().error(e.message());
        // On failure the editors are switched for whatever the data set holds now, and the range
        // text of the last good load is kept.
        UpdateEditState();
        return false;
    }
    // Set only after a successful load, so that a printed heading always describes the rows
    // actually shown.
    m_loadedRangeText = stateText() + GridDateEdit::toText(minDate) + QStringLiteral("至") + GridDateEdit::toText(maxDate);
    UpdateEditState();
    showCurrent();
    return true;
}

// With no rows there is nothing for writeEditor to write into, so memos become read-only and the
// other switched editors are disabled.
void RecordWindow::UpdateEditState()
{
    const bool on = RecordQuery->isOpen() && !RecordQuery->isEmpty();
    for (QWidget *w : std::as_const(m_switched)) {
        if (auto *memo = qobject_cast<QPlainTextEdit *>(w)) {
            memo->setReadOnly(!on);
            continue;
        }
        w->setEnabled(on);
    }
}

// Copies the current row into every editor, with three exceptions: an editor that has the focus
// while the record is being edited, the editor that holds a refused value, and none at all while a
// repaint is already running. With no rows, every editor is cleared.
void RecordWindow::showCurrent()
{
    if (m_showing)
        return;
    m_showing = true;
    const auto done = qScopeGuard([this] { m_showing = false; });
    const bool has = RecordQuery->isOpen() && !RecordQuery->isEmpty();
    // A refused text stays while its record shows; shown on another record it is gone.
    if (m_refusedEditor && (!has || RecordQuery->bookmark() != m_refusedRecord))
        m_refusedEditor = nullptr;
    for (const RecordEditor &e : m_kind.editors) {
        QWidget *w = editor(e.field);
        const QVariant v = has ? RecordQuery->value(e.field) : QVariant();
        // The focused editor keeps its text while the record is being edited, so the operator's
        // typing is not overwritten mid-edit.
        if (w->hasFocus() && RecordQuery->state() != DataSet::State::Browse)
            continue;
        if (w == m_refusedEditor)
            continue;
        if (auto *memo = qobject_cast<QPlainTextEdit *>(w)) {
            // The memo text is replaced only when it differs, so a memo whose value has not
            // changed is left as it is.
            if (memo->toPlainText() != v.toString())
                memo->setPlainText(v.toString());
            memo->document()->setModified(false);
        } else if (auto *combo = qobject_cast<QComboBox *>(w)) {
            combo->setEditText(v.toString());
            // Modified flags are cleared after every repaint, so text shown from the record is
            // never taken for typed text.
            combo->lineEdit()->setModified(false);
        } else if (auto *date = qobject_cast<GridDateEdit *>(w)) {
            date->setDate(v.toDate());
            date->setModified(false);
        } else if (auto *edit = qobject_cast<QLineEdit *>(w)) {
            edit->setText(displayOf(v));
            edit->setModified(false);
        }
    }
}

// Writes one editor's value into the current record. It returns false while a value is refused or
// still waiting, and true when the value was written or there was nothing to write; commitEditors
// stops at the first false.
bool RecordWindow::writeEditor(const RecordEditor &e, const QVariant &value)
{
    // While a refusal message is up, focus changes caused by the message must not write or refuse
    // anything again.
    if (m_refusing)
        return false;
    // Nothing is written during a repaint or when there is no row, and that counts as success.
    if (m_showing || !RecordQuery->isOpen() || RecordQuery->isEmpty())
        return true;
    // A refused value left as it was (for another window, say) waits silently; Tab, a click
    // elsewhere, a move or a command try it again.
    if (!m_committing && m_refusedEditor && m_refusedEditor == editor(e.field) && shownText(m_refusedEditor) == m_refusedText)
        return false;
    QVariant v = value;
    // An empty string is stored as null, so clearing a box empties the field, and an empty box
    // matches a null field in the check below.
    if (v.typeId() == QMetaType::QString && v.toString().isEmpty())
        v = QVariant();
    // Leaving an editor without a change leaves the record as it is.
    const QVariant current = RecordQuery->value(e.field);
    QWidget *w = editor(e.field);
    // Dates are compared as dates and everything else by the text it would show; a typed date that
    // is not valid stays a string, differs from the field and is tried.
    if (v.typeId() == QMetaType::QDate ? v.toDate() == current.toDate()
                                       : displayOf(v) == displayOf(current)) {
        if (w == m_refusedEditor)
            m_refusedEditor = nullptr;
        return true;
    }
    try {
        // The change is posted into the cache at once; it reaches the database only when
        // SaveBtnClick runs.
        RecordQuery->edit();
        RecordQuery->setValue(e.field, v);
        RecordQuery->post();
        if (w == m_refusedEditor)
            m_refusedEditor = nullptr;
    } catch (const DbError &err) {
        RecordQuery->cancel();
        // Cleared before showCurrent, so the refused editor is repainted with the stored value
        // like the others before the typed text is put back.
        m_refusedEditor = nullptr;
        showCurrent();
        // What was typed stays in its box, to be corrected rather than typed again; the message
        // shows beside it.
        if (auto *memo = qobject_cast<QPlainTextEdit *>(w))
            memo->setPlainText(value.toString());
        else if (auto *combo = qobject_cast<QComboBox *>(w))
            combo->setEditText(value.toString());
        else if (auto *date = qobject_cast<GridDateEdit *>(w))
            date->setText(value.typeId() == QMetaType::QDate ? GridDateEdit::toText(value.toDate()) : value.toString());
        else if (auto *edit = qobject_cast<QLineEdit *>(w))
            edit->setText(value.toString());
        // A refused value is told under the editor's caption, where the operator typed it.
        m_refusedEditor = w;
        // The refusal is bound to this row: showCurrent drops it once another row is shown.
        m_refusedRecord = RecordQuery->bookmark();
        m_refusedText = shownText(w);
        RefusedValue::show(w);   // the window forward first, so the message is seen beside it
        {
            // m_refusing stays set exactly while the message is shown, and the scope guard clears
            // it even if telling throws.
            m_refusing = true;
            const auto told = qScopeGuard([this] { m_refusing = false; });
            RefusedValue::tell(err.namingField(e.field, e.caption).message());
        }
        // Brought forward again after the message closes, so the operator lands back on the editor
        // that holds the refused value.
        RefusedValue::show(w);
        return false;
    }
    return true;
}

// Starts a new try in RefusedValue and then writes every editor, so each command acts on what the
// editors show.
bool RecordWindow::commandCommits()
{
    RefusedValue::newTry();
    return commitEditors();
}

// Handles two cases for the editors that have the filter: leaving a refused editor, which tries
// the value again, and Escape, which puts back the record's value.
bool RecordWindow::eventFilter(QObject *watched, QEvent *event)
{
    // (Not when the window hides: the focus moves on as by Tab then.)
    if (event->type() == QEvent::FocusOut && m_refusedEditor && !m_refusing && m_refusedEditor->isVisible()
        && (watched == m_refusedEditor || watched->parent() == m_refusedEditor)) {
        // Left again by Tab or a click (a line edit says so only once): told again, and the
        // focus comes back.
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::MouseFocusReason
            || reason == Qt::ShortcutFocusReason)
            commitEditors();
        // The focus-out still goes on to the editor; the filter only adds the retry.
        return QWidget::eventFilter(watched, event);
    }
    const auto *key = event->type() == QEvent::KeyPress ? static_cast<QKeyEvent *>(event) : nullptr;
    if (!key || key->key() != Qt::Key_Escape || key->modifiers() != Qt::NoModifier)
        return QWidget::eventFilter(watched, event);
    // Escape gives the record's value back: what was typed (refused or not) is dropped.
    auto *w = qobject_cast<QWidget *>(watched);
    if (w && qobject_cast<QComboBox *>(w->parentWidget()))
        w = w->parentWidget();
    // Escape in anything that is not a registered editor is left alone.
    if (!w || !m_editors.values().contains(w))
        return QWidget::eventFilter(watched, event);
    if (w == m_refusedEditor)
        m_refusedEditor = nullptr;
    showCurrent();
    // The Escape is consumed here and goes no further.
    return true;
}

// Editors are written in the kind's order; ReadOnly, Locked and chooser editors have nothing of
// their own to write and are skipped by the default branch.
bool RecordWindow::commitEditors()
{
    // The toolbar's buttons do not take the focus, so an editor being typed in has not been
    // left: what it shows goes into the record before the command acts. A refused value stops
    // at its editor, and the command waits for it.
    const QScopedValueRollback committing(m_committing, true);
    for (const RecordEditor &e : m_kind.editors) {
        QWidget *w = editor(e.field);
        bool written = true;
        switch (e.kind) {
        case K::Text:
            written = writeEditor(e, static_cast<QLineEdit *>(w)->text());
            break;
        case K::StaffCode:
            // A staff code counts only if it was typed since the last repaint; the flag is cleared
            // first so a second commit does not look the code up again.
            if (auto *edit = static_cast<QLineEdit *>(w); edit->isModified()) {
                edit->setModified(false);
                StaffCodeEntered(edit->text());
            }
            break;
        case K::Date:
            written = writeEditor(e, static_cast<GridDateEdit *>(w)->value());
            break;
        case K::CodeCombo:
        case K::List:
            written = writeEditor(e, static_cast<QComboBox *>(w)->currentText());
            break;
        case K::Memo:
            written = writeEditor(e, static_cast<QPlainTextEdit *>(w)->toPlainText());
            break;
        default:
            break;
        }
        if (!written)
            return false;
    }
    return true;
}

// The order is: commit the editors, check both date boxes, settle any unsaved changes, and only
// then reload. An invalid date stops the reload before the operator is asked anything.
void RecordWindow::RefreshBtnClick()
{
    if (!commandCommits())
        return;
    const QDate from = GridDateEdit::fromText(minDateEdit->text());
    if (!from.isValid()) {
        UiServices::prompter().error(QStringLiteral("起始日期格式错误"));
        return;
    }
    const QDate to = GridDateEdit::fromText(maxDateEdit->text());
    if (!to.isValid()) {
        UiServices::prompter().error(QStringLiteral("终止日期格式错误"));
        return;
    }
    if (hasPendingUpdates()) {
        switch (AskToSaveChanges([this] { return SaveBtnClick(); })) {
        case SaveAnswer::Saved:
            break;
        case SaveAnswer::Discarded:
            // Discarded record rows go when load replaces them; the staff moves made for them are
            // undone here, since the staff cache is not reloaded.
            discardStaffMoves();
            break;
        case SaveAnswer::Stay:
            return;
        }
    }
    load(from, to);
}

// Sets DeptId and DeptLvCode of each modified staff row back to their old values. Controls stay
// disabled during the walk, and the scope guard enables them again even if a step throws.
void RecordWindow::discardStaffMoves()
{
    // The moves were made for the records being discarded: they go with them.
    if (m_kind.variant != RecordVariant::Transfers || !HasPendingUpdates(StafferADOQuery))
        return;
    StafferADOQuery->disableControls();
    const auto enable = qScopeGuard([this] { StafferADOQuery->enableControls(); });
    for (int row = 0; row < StafferADOQuery->count(); ++row) {
        const int bookmark = StafferADOQuery->bookmarkAt(row);
        if (StafferADOQuery->rowStatus(bookmark) != DataSet::RowStatus::Modified)
            continue;
        StafferADOQuery->gotoBookmark(bookmark);
        StafferADOQuery->edit();
        for (const QString &f : {QStringLiteral("DeptId"), QStringLiteral("DeptLvCode")})
            StafferADOQuery->setValue(f, StafferADOQuery->oldValue(f));
        StafferADOQuery->post();
    }
}

// The new row gets today's date in the key date field and an empty StafferId, and it is posted at
// once so the editors have a row to write into.
void RecordWindow::AppendBtnClick()
{
    if (!RecordQuery->isOpen() || !commandCommits())
        return;
    try {
        RecordQuery->append();
        RecordQuery->setValue(m_kind.keyDate, UiServices::clock().today());
        RecordQuery->setValue(QStringLiteral("StafferId"), QString());
        RecordQuery->post();
    } catch (const DbError &e) {
        UiServices::prompter().error(e.message());
    }
    UpdateEditState();
    showCurrent();
}

void RecordWindow::DelbtnClick()
{
    // Nothing is deleted when there are no rows or when a typed value is refused.
    if (!RecordQuery->isOpen() || RecordQuery->isEmpty() || !commandCommits())
        return;
    try {
        if (RecordQuery->count() == 1)
            RecordQuery->first();
        RecordQuery->deleteRecord();
    } catch (const DbError &e) {
        UiServices::prompter().error(e.message());
    }
    UpdateEditState();
    showCurrent();
}

// Returns true only after the transaction commits; AskToSaveChanges and MayCloseAfterAsking use
// this result to decide whether to go on.
bool RecordWindow::SaveBtnClick()
{
    if (!RecordQuery->isOpen() || !commandCommits())
        return false;
    try {
        RecordQuery->post();
        // Every pending row of the caches is sent, whatever the filter row shows; after a
        // failure every change stays pending, so that saving again retries them together.
        SaveTransaction save(AppDb());
        // Before anything is written, every staff member referred to by the record rows must still
        // exist; stafferText names any that are missing.
        CheckStaffExist(AppDb(), {RecordQuery}, [this](const QString &id) { return stafferText(id); });
        // The transfer codes are brought up to date before the rows are applied, so the stored
        // codes are the current ones.
        if (m_kind.variant == RecordVariant::Transfers)
            followDeptCodes();
        // Record rows are matched on Id; the transfer window then stores its staff moves in the
        // same transaction, matched on id.
        save.apply(*RecordQuery, m_kind.table, {QStringLiteral("Id")});
        if (m_kind.variant == RecordVariant::Transfers)
            save.apply(*StafferADOQuery, QStringLiteral("H_Staffer"), {QStringLiteral("id")});
        save.commit();
    } catch (const DbError &e) {
        SaveFailureHandling how;
        // TellSaveFailure receives the conflict row names and a callback that refreshes calculated
        // fields, edit state and editors.
        how.name = [this](const ConflictRow &row) { return conflictName(row); };
        how.taken = [this] {
            RecordQuery->refreshCalculatedFields();
            UpdateEditState();
            showCurrent();
        };
        TellSaveFailure(AppDb(), e, kSaveFailed, how);
        return false;
    }
    // After a save the departments are read again, so the department names shown follow the codes
    // just stored.
    if (m_kind.variant == RecordVariant::Transfers)
        readDepartments();
    showCurrent();
    return true;
}

// With an operator code of "01", any department whose LvCode does not start with "01" makes the
// scope restricted. An empty operator code is never restricted and runs no query.
bool RecordWindow::restrictedScope() const
{
    // Restricted: some department lies outside the operator's subtree.
    return !OperatorDeptLvCode.isEmpty()
           && AppDb().scalar(QStringLiteral("select count(*) from H_Depart where LvCode not like :scope"),
                             QVariantMap{{QStringLiteral("scope"), OperatorDeptLvCode + QLatin1Char('%')}})
                      .toInt()
                  > 0;
}

// Gives the staff member's code and name joined by a space; when the cache has neither, the id
// itself is returned.
QString RecordWindow::stafferText(const QString &stafferId) const
{
    // As the window knows him: his number and name.
    const QString id = QStringLiteral("id");
    const QString text = StafferADOQuery->lookup(id, stafferId, QStringLiteral("code")).toString() + QLatin1Char(' ')
                         + StafferADOQuery->lookup(id, stafferId, QStringLiteral("name")).toString();
    return text.trimmed().isEmpty() ? stafferId : text.trimmed();
}

// Calculated fields are refreshed even when the reread fails, so the names shown match whatever
// the department cache holds.
void RecordWindow::readDepartments()
{
    // The departments as stored now, which the codes just saved follow.
    try {
        DeptADOQuery->close();
        DeptADOQuery->open(AppDb(), QStringLiteral("select * from H_Depart order by Lvcode"));
    } catch (const DbError &e) {
        UiServices::prompter().error(e.message());
    }
    RecordQuery->refreshCalculatedFields();
}

// Old codes are mapped to department ids before readDepartments replaces the cache. After the
// reread, a transfer's DQBM or DHBM is mapped through that id to the department's new LvCode, and
// each staff row's DeptLvCode follows its DeptId.
void RecordWindow::followDepartments()
{
    // The department window saved: the departments, the staff moved and the transfers' codes as
    // stored now; every pending change stays.
    QHash<QString, QString> idOfCode;   // the codes as read stand for the departments that had them
    for (int row = 0; row < DeptADOQuery->count(); ++row)
        idOfCode.insert(DeptADOQuery->valueAt(row, DeptADOQuery->fieldIndex(QStringLiteral("LvCode"))).toString(),
                        DeptADOQuery->valueAt(row, DeptADOQuery->fieldIndex(QStringLiteral("Id"))).toString());
    readDepartments();
    const auto codeOf = [this](const QVariant &id) {
        return DeptADOQuery->lookup(QStringLiteral("Id"), id, QStringLiteral("LvCode"));
    };
    try {
        StafferADOQuery->followColumn(QStringLiteral("DeptLvCode"), QStringLiteral("DeptId"), codeOf);
        for (const QString &field : {QStringLiteral("DQBM"), QStringLiteral("DHBM")})
            RecordQuery->followColumn(field, field, [&](const QVariant &code) { return codeOf(idOfCode.value(code.toString())); });
    } catch (const DbError &e) {
        UiServices::prompter().error(e.message());
    }
    showCurrent();
}

// Run inside the save just before the rows are applied. Staff rows and the transfers' DQBM and
// DHBM take the codes their departments have in the database now, with department names for
// messages falling back to the id.
void RecordWindow::followDeptCodes()
{
    // The staff moved and the transfers' departments take the codes their departments have now.
    Database &db = AppDb();
    const auto deptName = [this](const QString &deptId) {
        const QString name = DeptADOQuery->lookup(QStringLiteral("Id"), deptId, QStringLiteral("Name")).toString();
        return name.isEmpty() ? deptId : name;
    };
    FollowDeptCodes(db, *StafferADOQuery, deptName);
    FollowDeptCodesById(
        db, *RecordQuery, {QStringLiteral("DQBM"), QStringLiteral("DHBM")},
        [this](const QString &code) {
            return DeptADOQuery->lookup(QStringLiteral("LvCode"), code, QStringLiteral("Id")).toString();
        },
        deptName);
}

// Names a conflicting row for the save failure message. Staff cache rows give code, name and the
// staff label; record rows give staff code, name, key date and any number field, with empty parts
// dropped, so a row without a staff member gives only its date.
QString RecordWindow::conflictName(const ConflictRow &row) const
{
    if (!row.set)
        return {};
    try {
        const DataRow r = row.set->row(row.bookmark);
        // The transfer window's own staff rows: the staff member's move.
        if (row.set == StafferADOQuery)
            return QStringList{r.value(QStringLiteral("code")).toString(), r.value(QStringLiteral("name")).toString(),
                               QStringLiteral("职员档案")}
                .join(QLatin1Char(' '));
        const bool transfers = m_kind.variant == RecordVariant::Transfers;
        QStringList parts{r.value(transfers ? QStringLiteral("StafferCode") : QStringLiteral("zybh")).toString(),
                          r.value(transfers ? QStringLiteral("StafferName") : QStringLiteral("zyname")).toString(),
                          displayOf(r.value(m_kind.keyDate))};
        if (!m_kind.numberField.isEmpty())
            parts << displayOf(r.value(m_kind.numberField));
        parts.removeAll(QString());
        return parts.join(QLatin1Char(' '));
    } catch (const DbError &) {
        return {};
    }
}

void RecordWindow::ChangBtnClick()
{
    if (!commandCommits())
        return;
    // The staff code and name columns passed here are calculated fields for transfers and lookup
    // fields for every other kind.
    if (RecordQuery->isOpen() && !RecordQuery->isEmpty())
        ShowBatchModification(*RecordQuery, this,
                              m_kind.variant == RecordVariant::Transfers
                                  ? QStringList{QStringLiteral("StafferCode"), QStringLiteral("StafferName")}
                                  : QStringList{QStringLiteral("zybh"), QStringLiteral("zyname")});
}

void RecordWindow::LookUpBtnClick()
{
    if (RecordQuery->isOpen() && !RecordQuery->isEmpty() && commandCommits())
        ShowFindDialog(*RecordQuery, this);
}

// Column settings change only the grid's display, so there is nothing to commit first.
void RecordWindow::SetBtnClick()
{
    ShowColumnSettings(*Grid, this);
}

void RecordWindow::ToExcelBtnClick()
{
    if (!commandCommits())
        return;
    ExportGridWithDialog(Grid, m_kind.kindWord);
}

QString RecordWindow::reportPath() const
{
    return ProgramFile(QStringLiteral("Reports/") + m_kind.report);
}

// Binds every report data link to RecordQuery and loads the kind's report file. Only printing sets
// QueryDateText; designing leaves it as it was.
void RecordWindow::PrepareGridReport(bool forPrint)
{
    // What was loaded, not what the boxes say now: the rows and their range text go together.
    if (forPrint)
        QueryDateText = m_loadedRangeText;
    ReportObjects &reports = AppContext::instance().reports();
    for (ReportDataLink *link : {&reports.MyRMDBDataSet, &reports.shgxRMDBDataSet, &reports.jyjlRMDBDataSet,
                                 &reports.gzjlRMDBDataSet, &reports.TJJLRMDBDataSet, &reports.PXJLRMDBDataSet})
        reports.bind(*link, RecordQuery);
    reports.MyRMGridReport.LoadFromFile(reportPath());
}

void RecordWindow::PrintBtnClick()
{
    if (!commandCommits())
        return;
    PrepareGridReport(true);
    // The current row is put back after the report, which may move it.
    const int current = RecordQuery->bookmark();
    AppContext::instance().reports().MyRMGridReport.ShowReport(this);
    RecordQuery->gotoBookmark(current);
}

void RecordWindow::DisnBtnClick()
{
    PrepareGridReport(false);
    AppContext::instance().reports().MyRMGridReport.DesignReport(this);
}

// A static runner returned by reference, so callers can replace how the import form is run; by
// default it runs the form modally with exec.
std::function<void(TFromExcelForm &)> &RecordWindow::importRunner()
{
    static std::function<void(TFromExcelForm &)> runner = [](TFromExcelForm &form) { form.exec(); };
    return runner;
}

void RecordWindow::FromExcelBtnClick()
{
    if (!commandCommits())
        return;
    // Contracts hold no staff moves, so a discarded answer needs nothing undone and the import
    // goes ahead.
    if (hasPendingUpdates()) {
        switch (AskToSaveChanges([this] { return SaveBtnClick(); })) {
        case SaveAnswer::Saved:
        case SaveAnswer::Discarded:
            break;
        case SaveAnswer::Stay:
            return;
        }
    }
    TFromExcelForm form(this);
    form.setWindowTitle(QStringLiteral("导入合同数据"));
    form.TableName = QStringLiteral("H_HTGL");
    if (!form.OpenImportRules())
        return;
    form.ImportDone = 0;
    importRunner()(form);
    // A finished import reloads through RefreshBtnClick with the range now in the boxes.
    if (form.ImportDone == 1)
        RefreshBtnClick();
}

void RecordWindow::CloseBtnClick()
{
    close();
}

// Looks the trimmed code up in H_Staffer and takes the first row found. A code that matches
// nothing leaves the id empty, so AssignStaffer clears the staff member from the record.
void RecordWindow::StaffCodeEntered(const QString &text)
{
    if (!RecordQuery->isOpen() || RecordQuery->isEmpty())
        return;
    QString id;
    QString deptLvCode;
    try {
        QSqlQuery q = AppDb().exec(QStringLiteral("select id,DeptLvCode from H_Staffer where code=:code"),
                                   QVariantMap{{QStringLiteral("code"), text.trimmed()}});
        if (q.next()) {
            id = q.value(0).toString();
            deptLvCode = q.value(1).toString();
        }
    } catch (const DbError &e) {
        UiServices::prompter().error(e.message());
        return;
    }
    AssignStaffer(id, deptLvCode);
}

void RecordWindow::AssignStaffer(const QString &id, const QString &deptLvCode)
{
    if (!RecordQuery->isOpen() || RecordQuery->isEmpty())
        return;
    try {
        RecordQuery->edit();
        RecordQuery->setValue(QStringLiteral("StafferId"), id);
        // The department before the transfer is the staff member's at the moment of the choice.
        if (m_kind.variant == RecordVariant::Transfers)
            RecordQuery->setValue(QStringLiteral("DQBM"), deptLvCode);
        RecordQuery->post();
    } catch (const DbError &e) {
        RecordQuery->cancel();
        UiServices::prompter().error(e.message());
    }
    showCurrent();
}

void RecordWindow::AssignDeptBefore(const QString &lvCode)
{
    if (!RecordQuery->isOpen() || RecordQuery->isEmpty())
        return;
    try {
        RecordQuery->edit();
        RecordQuery->setValue(QStringLiteral("DQBM"), lvCode);
        RecordQuery->post();
    } catch (const DbError &e) {
        RecordQuery->cancel();
        UiServices::prompter().error(e.message());
    }
}

// The record takes the new department code first. The staff member, when the record names one that
// the cache holds, then moves in the cache with the department's id and level code, an empty code
// being stored as "00".
void RecordWindow::AssignDeptAfter(const QString &id, const QString &lvCode)
{
    if (!RecordQuery->isOpen() || RecordQuery->isEmpty())
        return;
    try {
        RecordQuery->edit();
        RecordQuery->setValue(QStringLiteral("DHBM"), lvCode);
        RecordQuery->post();
        // The staff member moves in the staff cache; 保存 stores the move with the record.
        const QString stafferId = RecordQuery->value(QStringLiteral("StafferId")).toString();
        if (stafferId.isEmpty() || !StafferADOQuery->locate(QStringLiteral("id"), stafferId))
            return;
        StafferADOQuery->edit();
        StafferADOQuery->setValue(QStringLiteral("DeptId"), id);
        StafferADOQuery->setValue(QStringLiteral("DeptLvCode"), lvCode.isEmpty() ? QStringLiteral("00") : lvCode);
        StafferADOQuery->post();
    } catch (const DbError &e) {
        UiServices::prompter().error(e.message());
    }
    showCurrent();
}

// Record rows and staff moves both count as unsaved changes.
bool RecordWindow::hasPendingUpdates() const
{
    return HasPendingUpdates(RecordQuery) || HasPendingUpdates(StafferADOQuery);
}

bool RecordWindow::mayClose()
{
    // A refused value was never stored: the window stays open for it to be corrected (or given
    // the stored value back with Esc), asking nothing about the rest.
    if (!commandCommits())
        return false;
    // Asks about unsaved changes only after every editor has been written, and saves through
    // SaveBtnClick when the operator chooses to save.
    return MayCloseAfterAsking(this, hasPendingUpdates(), [this] { return SaveBtnClick(); });
}

// The close is refused while a value is refused or the operator chooses to stay.
void RecordWindow::closeEvent(QCloseEvent *event)
{
    if (!mayClose()) {
        event->ignore();
        return;
    }
    event->accept();
}
