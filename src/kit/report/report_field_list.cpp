/*
 * A drag-only tree of the bound links' fields and the report's variables. Each leaf stores its
 * expression, "[link.field]" or "[name]", under Qt::UserRole. A double-click emits that expression
 * as expressionActivated, and a drag packs it as both the canvas's field type and plain text.
 * fill() rebuilds everything from scratch and keeps a separate list of the field expressions only.
 */
#include "report_field_list.h"

#include "report_data_link.h"
#include "report_data_source.h"
#include "report_design_canvas.h"
#include "report_expression.h"

#include <QMimeData>

// Single selection matches mimeData(), which looks only at the first item.
ReportFieldList::ReportFieldList(QWidget *parent)
    : QTreeWidget(parent)
{
    setHeaderLabel(QStringLiteral("字段和变量"));
    setDragEnabled(true);
    setDragDropMode(QAbstractItemView::DragOnly);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setToolTip(QStringLiteral("把字段拖到栏目中，或双击加到所选文本中"));
    // Headers have no UserRole text, so double-clicking one emits nothing.
    connect(this, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem *item) {
        const QString expression = item->data(0, Qt::UserRole).toString();
        if (!expression.isEmpty())
            Q_EMIT expressionActivated(expression);
    });
}

void ReportFieldList::fill(const QList<ReportDataLink *> &links, const QStringList &variables)
{
    // Both the tree and m_fields are cleared, so calling fill again replaces the content instead
    // of adding to it.
    clear();
    m_fields.clear();
    for (const ReportDataLink *link : links) {
        auto *top = new QTreeWidgetItem(this, { link->name() });
        top->setFlags(Qt::ItemIsEnabled);
        // An unbound link is shown greyed with a note and adds nothing to m_fields.
        if (!link->source()) {
            top->setText(0, link->name() + QStringLiteral("（未绑定）"));
            top->setForeground(0, palette().brush(QPalette::Disabled, QPalette::Text));
            continue;
        }
        for (const QString &field : link->source()->fieldNames()) {
            const QString expression = QStringLiteral("[%1.%2]").arg(link->name(), field);
            auto *item = new QTreeWidgetItem(top, { field });
            item->setData(0, Qt::UserRole, expression);
            item->setToolTip(0, expression);
            // Only field expressions are collected here; variables are offered in the tree but
            // never enter m_fields.
            m_fields.append(expression);
        }
    }
    auto *vars = new QTreeWidgetItem(this, { QStringLiteral("变量") });
    vars->setFlags(Qt::ItemIsEnabled);
    QStringList names = { ReportExpression::PageNumberName, ReportExpression::PageCountName,
                          ReportExpression::DateName, ReportExpression::TimeName,
                          ReportExpression::LineNumberName };
    names += variables;
    for (const QString &name : std::as_const(names)) {
        auto *item = new QTreeWidgetItem(vars, { name });
        item->setData(0, Qt::UserRole, QLatin1Char('[') + name + QLatin1Char(']'));
    }
    expandAll();
}

QStringList ReportFieldList::mimeTypes() const
{
    return { ReportDesignCanvas::FieldMimeType, QStringLiteral("text/plain") };
}

// Returning null for a header or an empty drag means a group row cannot be dragged.
QMimeData *ReportFieldList::mimeData(const QList<QTreeWidgetItem *> &items) const
{
    if (items.isEmpty() || items.first()->data(0, Qt::UserRole).toString().isEmpty())
        return nullptr;
    const QString expression = items.first()->data(0, Qt::UserRole).toString();
    auto *data = new QMimeData;
    // The canvas reads its own type as UTF-8; the plain-text copy lets any other drop target take
    // the expression too.
    data->setData(ReportDesignCanvas::FieldMimeType, expression.toUtf8());
    data->setText(expression);
    return data;
}
