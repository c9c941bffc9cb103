/*
 * A dialog for editing one report text or one print condition. The left tree offers the fields of
 * each bound link, the variables, the functions, the totals and the operators; each item carries
 * the text a double-click inserts and how far the cursor then steps back. The right side holds
 * help, the text itself and a problem line. Each change to the text runs check(), which hands the
 * text and the known fields to ReportExpression::check or checkCondition and shows either "正确" or
 * the line, character and message of the first problem.
 */
#include "report_expression_editor.h"

#include "report_data_link.h"
#include "report_data_source.h"
#include "report_expr_parser.h"
#include "report_expression.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QTextBlock>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Group headers carry no InsertRole text, so insert() ignores them.
constexpr int InsertRole = Qt::UserRole;
constexpr int CursorBackRole = Qt::UserRole + 1;   // how far the cursor goes back after inserting

// A header row that is enabled but not selectable, with no insert data, so double-clicking it does
// nothing.
QTreeWidgetItem *group(QTreeWidget *tree, const QString &caption)
{
    auto *item = new QTreeWidgetItem(tree, { caption });
    item->setFlags(Qt::ItemIsEnabled);
    return item;
}

// back is the number of characters the cursor moves left after the insert text goes in; 0 leaves
// the cursor after it.
QTreeWidgetItem *choice(QTreeWidgetItem *parent, const QString &caption, const QString &insert,
                        const QString &tip, int back = 0)
{
    auto *item = new QTreeWidgetItem(parent, { caption });
    item->setData(0, InsertRole, insert);
    item->setData(0, CursorBackRole, back);
    item->setToolTip(0, tip);
    return item;
}

} // namespace

// m_known is built from the same links as the tree, in the initializer list, so the check() call
// at the end of the constructor can already judge unknown fields.
ReportExpressionEditor::ReportExpressionEditor(const QList<ReportDataLink *> &links, const QStringList &variables,
                                               const QString &text, bool condition, QWidget *parent)
    : QDialog(parent)
    , m_condition(condition)
    , m_known(ReportDataLink::knownFields(links))
{
    setWindowTitle(condition ? QStringLiteral("打印条件") : QStringLiteral("表达式"));
    m_choices = new QTreeWidget;
    m_choices->setHeaderLabel(QStringLiteral("双击插入"));
    for (const ReportDataLink *link : links) {
        QTreeWidgetItem *top = group(m_choices, link->name());
        // An unbound link keeps its header with a note but lists no fields to insert.
        if (!link->source()) {
            top->setText(0, link->name() + QStringLiteral("（未绑定）"));
            continue;
        }
        for (const QString &field : link->source()->fieldNames()) {
            // For link "L" and field "Sex" this gives "[L.Sex]", which serves as both the inserted
            // text and the tooltip.
            const QString name = QStringLiteral("[%1.%2]").arg(link->name(), field);
            choice(top, field, name, name);
        }
    }
    QTreeWidgetItem *vars = group(m_choices, QStringLiteral("变量"));
    // The built-in names come first, then the report's own variables; a duplicate name is listed
    // twice.
    QStringList names = { ReportExpression::PageNumberName, ReportExpression::PageCountName,
                          ReportExpression::DateName, ReportExpression::TimeName, ReportExpression::LineNumberName };
    names += variables;
    for (const QString &name : std::as_const(names))
        choice(vars, name, QLatin1Char('[') + name + QLatin1Char(']'), QLatin1Char('[') + name + QLatin1Char(']'));
    QTreeWidgetItem *functions = group(m_choices, QStringLiteral("函数"));
    QTreeWidgetItem *totals = group(m_choices, QStringLiteral("合计"));
    // Aggregate functions go under the totals group. Each inserts "NAME()" with back 1, so "SUM()"
    // leaves the cursor between the parentheses, ready for the argument.
    for (const ReportExprParser::Function &f : ReportExprParser::functions()) {
        const QString signature = QStringLiteral("%1(%2)").arg(f.name, f.arguments);
        choice(f.aggregate ? totals : functions, signature, f.name + QStringLiteral("()"),
               signature + QLatin1Char('\n') + f.description, 1);
    }
    QTreeWidgetItem *ops = group(m_choices, QStringLiteral("运算符"));
    // Operators are inserted with a space on each side, so "and" cannot run into the names next to
    // it.
    for (const char *op : { "+", "-", "*", "/", "mod", "&", "=", "<>", "<", "<=", ">", ">=", "and", "or", "not" })
        choice(ops, QString::fromLatin1(op), QLatin1Char(' ') + QString::fromLatin1(op) + QLatin1Char(' '), {});
    m_choices->expandAll();
    connect(m_choices, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem *item) { insert(item); });

    m_text = new QPlainTextEdit;
    m_text->setPlainText(text);
    m_help = new QLabel(condition
        ? QStringLiteral("条件成立时才打印，如 [MyRMDBDataSet.BZ] <> ''；空白表示总是打印。")
        : QStringLiteral("[ ] 中是表达式：字段 [数据集.字段]、变量、函数和运算，如 [IF(数据集.XB = '男', '先生', '女士')]；"
                         "文字用单引号，日期写作 #2024-01-31#；[[ 表示字符 [。"));
    m_help->setWordWrap(true);
    m_problem = new QLabel;
    m_problem->setWordWrap(true);
    // The problem line stays current while typing, because every edit re-runs check().
    connect(m_text, &QPlainTextEdit::textChanged, this, &ReportExpressionEditor::check);

    auto *right = new QWidget;
    auto *rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->addWidget(m_help);
    rightLayout->addWidget(m_text, 1);
    rightLayout->addWidget(m_problem);
    auto *splitter = new QSplitter;
    splitter->addWidget(m_choices);
    splitter->addWidget(right);
    splitter->setSizes({ 240, 420 });

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("确定"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(splitter, 1);
    layout->addWidget(buttons);
    resize(720, 420);
    // Run once here so the problem line reflects the initial text before any edit is made.
    check();
}

QString ReportExpressionEditor::text() const
{
    return m_text->toPlainText();
}

void ReportExpressionEditor::setText(const QString &text)
{
    m_text->setPlainText(text);
}

QString ReportExpressionEditor::problem() const
{
    return m_problem->text();
}

void ReportExpressionEditor::insert(QTreeWidgetItem *item)
{
    // A null item, or a header without InsertRole text, inserts nothing.
    const QString insert = item ? item->data(0, InsertRole).toString() : QString();
    if (insert.isEmpty())
        return;
    QTextCursor cursor = m_text->textCursor();
    cursor.insertText(insert);
    // MoveAnchor moves the cursor without selecting anything; the step back comes from the item's
    // CursorBackRole.
    cursor.movePosition(QTextCursor::Left, QTextCursor::MoveAnchor, item->data(0, CursorBackRole).toInt());
    m_text->setTextCursor(cursor);
    // Focus goes back to the text so typing continues right after a double-click in the tree.
    m_text->setFocus();
}

void ReportExpressionEditor::check()
{
    const QString text = m_text->toPlainText();
    QString message;
    // Stays 0 if the check leaves the position unset.
    int position = 0;
    // A condition is one expression, with or without its brackets.
    const bool ok = m_condition ? ReportExpression::checkCondition(text, &message, &position, &m_known)
                                : ReportExpression::check(text, &message, &position, &m_known);
    if (ok) {
        m_problem->setText(QStringLiteral("正确"));
        m_problem->setStyleSheet(QString());
        return;
    }
    // The position as the operator counts it: line and character, from one.
    const QTextBlock block = m_text->document()->findBlock(position);
    // Worked example: in "ab\n[x" a problem at position 4 falls in the second block, which starts
    // at 3, so the line reads "第2行第2个字符".
    m_problem->setText(QStringLiteral("第%1行第%2个字符：%3")
                           .arg(block.blockNumber() + 1)
                           .arg(position - block.position() + 1)
                           .arg(message));
    // The red colour is cleared again by the empty style sheet on success.
    m_problem->setStyleSheet(QStringLiteral("color: #c00000"));
}
