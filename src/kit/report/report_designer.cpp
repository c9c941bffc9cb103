/*
 * Runs the report designer dialog: a field list, the canvas and a property panel around a private
 * copy of the report's template. Every edit, from a canvas gesture, the panel, the field list or
 * the toolbar, builds a changed copy and hands it to change, which pushes a ReportDesignStep
 * holding the whole template and selection before and after. QUndoStack calls redo on push, so
 * restore is the single place that replaces m_template, redraws the canvas and reselects, for new
 * edits, undo and redo alike. The stack's clean state tells whether the template differs from what
 * was last saved.
 */
#include "report_designer.h"

#include "report.h"
#include "report_field_list.h"
#include "report_preview.h"
#include "report_property_panel.h"
#include "report_data_link.h"
#include "report_expression_editor.h"
#include "report_text_layout.h"

#include <QAction>
#include <QActionGroup>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QPageSetupDialog>
#include <QPrinter>
#include <QSet>
#include <QSplitter>
#include <QTextCursor>
#include <QTextDocument>
#include <QToolBar>
#include <QToolButton>
#include <QUndoCommand>
#include <QUndoStack>
#include <QVBoxLayout>

#include <algorithm>

using ObjectRef = ReportDesignCanvas::ObjectRef;

// One designer step: the template before and after it, with what was selected.
class ReportDesignStep : public QUndoCommand {
public:
    // Each state holds a full template copy, so every step costs one template; the undo limit set
    // in the constructor bounds how many are kept.
    struct State {
        ReportTemplate reportTemplate;
        QList<ObjectRef> selection;
        int band = -1;
    };

    ReportDesignStep(ReportDesigner *designer, const State &before, const State &after, const QString &text)
        : QUndoCommand(text)
        , m_designer(designer)
        , m_before(before)
        , m_after(after)
    {
    }

    // Both directions reinstate a whole stored state, so a step does not depend on the steps
    // around it.
    void undo() override { m_designer->restore(m_before.reportTemplate, m_before.selection, m_before.band); }
    void redo() override { m_designer->restore(m_after.reportTemplate, m_after.selection, m_after.band); }

private:
    ReportDesigner *m_designer;
    State m_before;
    State m_after;
};

namespace {

QString designerHint()
{
    return QStringLiteral("网格为1毫米；拖动对象的边缘或角改变大小，拖动栏目的下边改变栏目高度；双击对象编辑文字。");
}

QString objectXml(const ReportObject &o)
{
    // Two objects count as equal exactly when they serialise to the same XML text.
    QString xml;
    QXmlStreamWriter w(&xml);
    o.write(w);
    return xml;
}

QString namePrefix(ReportObject::Kind kind)
{
    return kind == ReportObject::Kind::Rect ? QStringLiteral("矩形") : ReportObject::kindCaption(kind);
}

// One line of the object's font, rounded up to the grid.
int oneLineHeight(const ReportObject &o)
{
    // If the line height plus twice the padding came to 47.3 units, ceil(4.73) is 5 and the height
    // is 50, a whole number of grid steps.
    const double line = ReportTextLayout::lineHeight(o.font()) + 2 * ReportTextLayout::PaddingY;
    return int(std::ceil(line / ReportDesignCanvas::Grid)) * ReportDesignCanvas::Grid;
}

bool isTrailing(ReportBand::Type t)
{
    // addBand keeps bands of these types after all others.
    return t == ReportBand::Type::ReportSummary || t == ReportBand::Type::PageFooter;
}

} // namespace

ReportDesigner::ReportDesigner(Report *report, QWidget *parent)
    : QDialog(parent)
    , m_report(report)
    , m_template(report->isLoaded() ? report->reportTemplate() : ReportTemplate())
    , m_undo(new QUndoStack(this))
{
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint | Qt::WindowMinimizeButtonHint);
    resize(1200, 800);
    m_undo->setUndoLimit(100);

    auto *bar = new QToolBar(this);
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    QAction *saveAction = bar->addAction(QStringLiteral("保存"), this, [this] { save(); });
    saveAction->setShortcut(QKeySequence::Save);
    QAction *previewAction = bar->addAction(QStringLiteral("预览"), this, [this] { preview(); });
    previewAction->setShortcut(QKeySequence(Qt::Key_F5));
    bar->addSeparator();
    // Fixed captions, the step they take back or again in the tooltip: a caption that named the
    // step would move every button to its right after each edit.
    QAction *undoAction = bar->addAction(QStringLiteral("撤销"), this, [this] { undo(); });
    undoAction->setObjectName(QStringLiteral("undoAction"));
    undoAction->setShortcut(QKeySequence::Undo);
    QAction *redoAction = bar->addAction(QStringLiteral("重做"), this, [this] { redo(); });
    redoAction->setObjectName(QStringLiteral("redoAction"));
    redoAction->setShortcut(QKeySequence::Redo);
    // Runs on every index change of the stack (each push, undo and redo), and once now for the
    // empty stack.
    const auto showSteps = [this, undoAction, redoAction] {
        undoAction->setEnabled(m_undo->canUndo());
        undoAction->setToolTip(m_undo->canUndo() ? QStringLiteral("撤销：%1").arg(m_undo->undoText())
                                                 : QStringLiteral("撤销"));
        redoAction->setEnabled(m_undo->canRedo());
        redoAction->setToolTip(m_undo->canRedo() ? QStringLiteral("重做：%1").arg(m_undo->redoText())
                                                 : QStringLiteral("重做"));
    };
    connect(m_undo, &QUndoStack::indexChanged, this, showSteps);
    showSteps();
    bar->addSeparator();

    auto *bandButton = new QToolButton(bar);
    bandButton->setText(QStringLiteral("添加栏目"));
    bandButton->setPopupMode(QToolButton::InstantPopup);
    auto *bandMenu = new QMenu(bandButton);
    for (ReportBand::Type type : ReportBand::allTypes())
        bandMenu->addAction(ReportBand::typeCaption(type), this, [this, type] { addBand(type); });
    bandButton->setMenu(bandMenu);
    bar->addWidget(bandButton);

    m_tools = new QActionGroup(this);
    // ExclusiveOptional lets the checked tool be unchecked, leaving no tool so clicks select.
    m_tools->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    using K = ReportObject::Kind;
    for (K kind : { K::Text, K::Line, K::Rect, K::Picture, K::RichText, K::Barcode, K::CrossTable,
                    K::AngledLabel, K::ChineseMoney }) {
        QAction *a = bar->addAction(ReportObject::kindCaption(kind));
        a->setCheckable(true);
        a->setToolTip(QStringLiteral("在栏目中单击放置%1").arg(ReportObject::kindCaption(kind)));
        m_tools->addAction(a);
        // On a switch, both actions toggle; the off branch clears the canvas tool only if it still
        // holds this kind and nothing is checked, so the result is the same whichever toggle comes
        // first.
        connect(a, &QAction::toggled, this, [this, kind](bool on) {
            if (on)
                m_canvas->setTool(kind);
            else if (m_canvas->tool() == kind && !m_tools->checkedAction())
                m_canvas->setTool(std::nullopt);
        });
    }
    QAction *deleteAction = bar->addAction(QStringLiteral("删除"), this, [this] { deleteSelection(); });
    deleteAction->setToolTip(QStringLiteral("删除所选对象；没有所选对象时删除当前栏目 (Delete)"));
    bar->addSeparator();
    bar->addAction(QStringLiteral("页面设置"), this, [this] { pageSetup(); });
    QAction *gridAction = bar->addAction(QStringLiteral("对齐网格"));
    gridAction->setCheckable(true);
    // Starts checked to match the canvas, whose snapping is on by default.
    gridAction->setChecked(true);
    gridAction->setToolTip(QStringLiteral("移动和改变大小时对齐到1毫米网格；拖动时按住 Alt 暂不对齐"));
    bar->addAction(QStringLiteral("放大"), this, [this] { m_canvas->setZoom(m_canvas->zoom() * 1.25); });
    bar->addAction(QStringLiteral("缩小"), this, [this] { m_canvas->setZoom(m_canvas->zoom() / 1.25); });
    bar->addSeparator();
    bar->addAction(QStringLiteral("关闭"), this, [this] { reject(); });

    m_fields = new ReportFieldList;
    m_fields->fill(m_report->links(), m_report->variableNames());
    m_canvas = new ReportDesignCanvas;
    m_properties = new ReportPropertyPanel;
    QStringList linkNames;
    for (const ReportDataLink *l : m_report->links())
        linkNames.append(l->name());
    m_properties->setChoices(m_fields->fieldExpressions(), linkNames);
    connect(gridAction, &QAction::toggled, m_canvas, &ReportDesignCanvas::setSnapToGrid);

    auto *splitter = new QSplitter(this);
    splitter->addWidget(m_fields);
    splitter->addWidget(m_canvas);
    splitter->addWidget(m_properties);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({ 200, 660, 340 });

    m_status = new QLabel(designerHint());
    m_status->setMargin(3);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bar);
    layout->addWidget(splitter, 1);
    layout->addWidget(m_status);

    connect(m_canvas, &ReportDesignCanvas::selectionChanged, this, &ReportDesigner::showSelection);
    connect(m_canvas, &ReportDesignCanvas::objectsMoved, this, &ReportDesigner::moveObjects);
    connect(m_canvas, &ReportDesignCanvas::bandResized, this, &ReportDesigner::resizeBand);
    connect(m_canvas, &ReportDesignCanvas::placeRequested, this,
            [this](int band, const QPoint &at, ReportObject::Kind kind) { addObject(band, at, kind); });
    connect(m_canvas, &ReportDesignCanvas::fieldDropped, this,
            [this](int band, const QPoint &at, const QString &expression) {
                addObject(band, at, ReportObject::Kind::Text, expression);
            });
    connect(m_canvas, &ReportDesignCanvas::deleteRequested, this, &ReportDesigner::deleteSelection);
    connect(m_canvas, &ReportDesignCanvas::editRequested, m_properties, &ReportPropertyPanel::editText);
    // Unchecking fires that action's toggled(false) handler, which clears the canvas tool.
    connect(m_canvas, &ReportDesignCanvas::toolFinished, this, [this] {
        if (QAction *a = m_tools->checkedAction())
            a->setChecked(false);
    });
    connect(m_properties, &ReportPropertyPanel::objectEdited, this, &ReportDesigner::editObject);
    connect(m_properties, &ReportPropertyPanel::bandEdited, this, &ReportDesigner::editBand);
    connect(m_properties, &ReportPropertyPanel::embedPictureRequested, this, &ReportDesigner::embedPicture);
    connect(m_properties, &ReportPropertyPanel::expressionEditorRequested, this, &ReportDesigner::editExpression);
    connect(m_fields, &ReportFieldList::expressionActivated, this, &ReportDesigner::insertExpression);
    connect(m_undo, &QUndoStack::cleanChanged, this, [this] { updateTitle(); });

    // The initial template is shown directly, not as a step, with the first band current if there
    // is one; the stack starts empty and clean.
    restore(m_template, {}, m_template.bands.isEmpty() ? -1 : 0);
}

bool ReportDesigner::isModified() const
{
    return !m_undo->isClean();
}

void ReportDesigner::updateTitle()
{
    setWindowTitle(QStringLiteral("报表设计 - %1%2")
                       .arg(QFileInfo(m_report->fileName()).fileName(),
                            isModified() ? QStringLiteral(" *") : QString()));
}

void ReportDesigner::change(const ReportTemplate &after, const QString &what,
                            const QList<ObjectRef> &select, int band)
{
    // An edit that leaves the XML unchanged pushes no step, so the stack, title and modified state
    // stay as they are.
    if (after.toXml() == m_template.toXml()) {
        showSelection();   // the panel may show an edit that changed nothing: show the truth
        return;
    }
    // The before state comes from the canvas, so undo brings back the user's selection, while redo
    // uses the one the caller chose. The push runs redo at once, which applies the change.
    const ReportDesignStep::State before{ m_template, m_canvas->selectedObjects(), m_canvas->currentBand() };
    m_undo->push(new ReportDesignStep(this, before, { after, select, band }, what));
}

void ReportDesigner::restore(const ReportTemplate &state, const QList<ObjectRef> &select, int band)
{
    m_template = state;
    // The canvas keeps a pointer to m_template, so it is shown again after the assignment, before
    // selecting by indices into the new template.
    m_canvas->showTemplate(&m_template);
    m_canvas->select(select, band);
    updateTitle();
}

void ReportDesigner::undo()
{
    m_undo->undo();
}

void ReportDesigner::redo()
{
    m_undo->redo();
}

void ReportDesigner::showSelection()
{
    const QList<ObjectRef> selected = m_canvas->selectedObjects();
    // Exactly one object shows its properties; no object with a current band shows that band;
    // anything else shows nothing with the selected count, 0 when there is no band.
    if (selected.size() == 1) {
        const ObjectRef r = selected.first();
        const ReportObject &o = m_template.bands.at(r.band).objects.at(r.object);
        m_properties->showObject(o);
        // A mistake in an expression is shown where it is, rather than found on paper.
        QString error;
        int at = 0;
        const ReportExpression::KnownFields known = ReportDataLink::knownFields(m_report->links());
        // Only Text objects are checked, against the links' known fields; the error position is
        // 0-based, so at 4 is reported as the 5th character.
        if (o.kind == ReportObject::Kind::Text && !ReportExpression::check(o.text, &error, &at, &known))
            m_status->setText(QStringLiteral("表达式错误，第%1个字符：%2").arg(at + 1).arg(error));
        else
            m_status->setText(designerHint());
    } else if (selected.isEmpty() && m_canvas->currentBand() >= 0) {
        m_properties->showBand(m_template.bands.at(m_canvas->currentBand()));
    } else {
        m_properties->showNothing(int(selected.size()));
    }
}

void ReportDesigner::moveObjects(const QList<ReportDesignCanvas::Move> &moves)
{
    ReportTemplate t = m_template;
    QSet<QPair<int, int>> leaving;
    QList<QPair<int, ReportObject>> arriving;
    QList<ObjectRef> order;   // the selection, in the order of the moves
    for (const ReportDesignCanvas::Move &m : moves) {
        // Same-band moves are written in place while indices still match the canvas; band changes
        // are collected and applied afterwards.
        ReportObject o = t.bands.at(m.ref.band).objects.at(m.ref.object);
        o.x = m.rect.x();
        o.y = m.rect.y();
        o.width = m.rect.width();
        o.height = m.rect.height();
        if (m.toBand == m.ref.band) {
            t.bands[m.ref.band].objects[m.ref.object] = o;
        } else {
            leaving.insert({ m.ref.band, m.ref.object });
            arriving.append({ m.toBand, o });
        }
    }
    // Objects that change band leave their old list and join the end of the new one.
    QHash<QPair<int, int>, ObjectRef> renumbered;
    // Removal compacts each band and records every kept object's new index. Example: band 0 holds
    // A, B, C and C moves to band 1: A and B keep 0 and 1, and C is appended to band 1, taking its
    // last index.
    for (int b = 0; b < t.bands.size(); ++b) {
        QList<ReportObject> kept;
        for (int i = 0; i < t.bands.at(b).objects.size(); ++i) {
            if (leaving.contains({ b, i }))
                continue;
            renumbered.insert({ b, i }, { b, int(kept.size()) });
            kept.append(t.bands.at(b).objects.at(i));
        }
        t.bands[b].objects = kept;
    }
    QList<ObjectRef> arrived;
    for (const auto &a : std::as_const(arriving)) {
        t.bands[a.first].objects.append(a.second);
        arrived.append({ a.first, int(t.bands.at(a.first).objects.size()) - 1 });
    }
    int next = 0;
    // The new selection follows the order of the moves; arrivals are taken in turn, which matches
    // because arriving was filled in that same order. The first moved object's band becomes
    // current.
    for (const ReportDesignCanvas::Move &m : moves) {
        if (m.toBand == m.ref.band)
            order.append(renumbered.value({ m.ref.band, m.ref.object }));
        else
            order.append(arrived.at(next++));
    }
    change(t, QStringLiteral("移动对象"), order, order.isEmpty() ? -1 : order.first().band);
}

void ReportDesigner::resizeBand(int band, int height)
{
    ReportTemplate t = m_template;
    t.bands[band].height = height;
    // The resized band becomes current with nothing selected.
    change(t, QStringLiteral("调整栏目高度"), {}, band);
}

void ReportDesigner::editObject(const ReportObject &object)
{
    const QList<ObjectRef> selected = m_canvas->selectedObjects();
    if (selected.size() != 1)
        return;
    const ObjectRef r = selected.first();
    // An edit identical to the stored object returns before the template is copied.
    if (objectXml(m_template.bands.at(r.band).objects.at(r.object)) == objectXml(object))
        return;
    ReportTemplate t = m_template;
    t.bands[r.band].objects[r.object] = object;
    change(t, QStringLiteral("修改对象属性"), selected, r.band);
}

void ReportDesigner::editBand(const ReportBand &band)
{
    const int index = m_canvas->currentBand();
    // Band edits apply only while a band is current and no object is selected.
    if (index < 0 || !m_canvas->selectedObjects().isEmpty())
        return;
    ReportTemplate t = m_template;
    ReportBand changed = band;
    // The stored objects are put back, so a band edit cannot add, drop or change objects.
    changed.objects = t.bands.at(index).objects;
    t.bands[index] = changed;
    change(t, QStringLiteral("修改栏目属性"), {}, index);
}

void ReportDesigner::addBand(ReportBand::Type type)
{
    using T = ReportBand::Type;
    ReportTemplate t = m_template;
    const int count = int(t.bands.size());
    // trailingStart and leadingEnd mark the runs kept at each end: summary and page footers last,
    // title and page headers first. With Title, PageHeader, Data, Summary, PageFooter they are 3
    // and 2.
    int trailingStart = count;
    while (trailingStart > 0 && isTrailing(t.bands.at(trailingStart - 1).type))
        --trailingStart;
    int leadingEnd = 0;
    while (leadingEnd < count && (t.bands.at(leadingEnd).type == T::ReportTitle
                                  || t.bands.at(leadingEnd).type == T::PageHeader))
        ++leadingEnd;
    int at;
    switch (type) {
    case T::ReportTitle: at = 0; break;
    case T::PageHeader: at = leadingEnd; break;
    // A page footer goes at the very end, a summary before the existing trailing run, a page
    // header after the leading run.
    case T::PageFooter: at = count; break;
    case T::ReportSummary: at = trailingStart; break;
    default: {
        const int current = m_canvas->currentBand();
        // Other bands follow the current one, held between the runs: in that example, with the
        // title current, 1 is raised to 2; with no current band the new band goes at 3.
        at = current >= 0 ? current + 1 : trailingStart;
        at = qBound(leadingEnd, at, trailingStart);
        break;
    }
    }
    ReportBand band;
    band.type = type;
    band.height = type == T::ReportTitle ? 150 : 100;
    // A data band starts linked to the first link that has a source; with none the link stays
    // empty.
    if (band.isDataBand()) {
        for (const ReportDataLink *l : m_report->links()) {
            if (l->source()) {
                band.link = l->name();
                break;
            }
        }
    }
    t.bands.insert(at, band);
    change(t, QStringLiteral("添加栏目"), {}, at);
}

void ReportDesigner::addObject(int band, const QPoint &at, ReportObject::Kind kind, const QString &text)
{
    // Also catches -1 when no band is current, e.g. an expression inserted into an empty template.
    if (band < 0 || band >= m_template.bands.size()) {
        m_report->message(QStringLiteral("请先添加栏目，再在栏目中放置对象。"));
        return;
    }
    ReportTemplate t = m_template;
    ReportObject o;
    o.kind = kind;
    // Names come from the template so each is unique there; Rect gets its own prefix instead of
    // its kind caption.
    o.name = t.uniqueObjectName(namePrefix(kind));
    o.x = at.x();
    o.y = at.y();
    switch (kind) {
    case ReportObject::Kind::Text:
        o.text = text.isEmpty() ? o.name : text;
        o.height = oneLineHeight(o);
        o.width = 300;
        break;
    case ReportObject::Kind::Line:
        o.width = 300;
        o.height = 0;
        break;
    case ReportObject::Kind::Rect:
        o.width = 300;
        o.height = 200;
        break;
    case ReportObject::Kind::Picture:
        o.width = 250;
        o.height = 300;
        break;
    case ReportObject::Kind::RichText:
        // Escaped so the name or expression shows as literal text in the HTML.
        o.text = (text.isEmpty() ? o.name : text).toHtmlEscaped();
        o.width = 600;
        o.height = 200;
        break;
    case ReportObject::Kind::Barcode:
        o.text = text.isEmpty() ? QStringLiteral("12345678") : text;
        o.width = 600;
        o.height = 200;
        break;
    case ReportObject::Kind::CrossTable:
        for (const ReportDataLink *l : m_report->links()) {
            if (l->source()) {
                o.link = l->name();
                break;
            }
        }
        o.width = 1000;
        o.height = 300;
        break;
    case ReportObject::Kind::AngledLabel:
        o.text = text.isEmpty() ? o.name : text;
        o.width = 100;
        o.height = 400;
        break;
    case ReportObject::Kind::ChineseMoney:
        o.text = text.isEmpty() ? QStringLiteral("0") : text;
        o.height = oneLineHeight(o);
        o.width = 800;
        break;
    }
    t.bands[band].objects.append(o);
    // The appended object is the band's last, and it is selected after the step.
    change(t, QStringLiteral("添加%1").arg(ReportObject::kindCaption(kind)),
           { { band, int(t.bands.at(band).objects.size()) - 1 } }, band);
}

void ReportDesigner::deleteSelection()
{
    ReportTemplate t = m_template;
    QList<ObjectRef> selected = m_canvas->selectedObjects();
    const int band = m_canvas->currentBand();
    if (!selected.isEmpty()) {
        // Sorting descending by band, then object, removes higher indices first so earlier
        // removals do not shift pending ones: (0,1) and (0,3) go as 3, then 1.
        std::sort(selected.begin(), selected.end(), [](const ObjectRef &a, const ObjectRef &b) {
            return a.band != b.band ? a.band > b.band : a.object > b.object;
        });
        for (const ObjectRef &r : std::as_const(selected))
            t.bands[r.band].objects.removeAt(r.object);
        change(t, QStringLiteral("删除对象"), {}, band);
    } else if (band >= 0) {
        t.bands.removeAt(band);
        // With no object selected the current band is deleted; the band now at that index, or the
        // new last one, becomes current, -1 when none is left.
        change(t, QStringLiteral("删除栏目"), {}, qMin(band, int(t.bands.size()) - 1));
    }
}

void ReportDesigner::insertExpression(const QString &expression)
{
    const QList<ObjectRef> selected = m_canvas->selectedObjects();
    if (selected.size() == 1) {
        const ObjectRef r = selected.first();
        ReportObject o = m_template.bands.at(r.band).objects.at(r.object);
        // Edits go through editObject, so each insertion is one undo step.
        if (o.isTextual() || o.kind == ReportObject::Kind::Barcode) {
            o.text += expression;
            editObject(o);
            return;
        }
        if (o.kind == ReportObject::Kind::RichText) {
            // Inserted as plain text at the document's end, so its characters are escaped when
            // written back as HTML.
            QTextDocument doc;
            doc.setHtml(o.text);
            QTextCursor end(&doc);
            end.movePosition(QTextCursor::End);
            end.insertText(expression);
            o.text = doc.toHtml();
            editObject(o);
            return;
        }
        if (o.kind == ReportObject::Kind::Picture) {
            o.source = expression;
            editObject(o);
            return;
        }
    }
    // Otherwise, including when not exactly one object is selected, a new text object is placed at
    // the band origin; addObject reports when no band is current.
    addObject(m_canvas->currentBand(), QPoint(0, 0), ReportObject::Kind::Text, expression);
}

void ReportDesigner::editExpression(ReportPropertyPanel::ExpressionTarget target)
{
    using Target = ReportPropertyPanel::ExpressionTarget;
    // Text still being typed in the panel is committed first so the editor opens on the latest
    // value.
    m_properties->commitText();
    const QList<ObjectRef> selected = m_canvas->selectedObjects();
    const int bandIndex = m_canvas->currentBand();
    // A band condition needs a current band and no selected object; the other targets need exactly
    // one object.
    if (target == Target::BandCondition ? bandIndex < 0 || !selected.isEmpty() : selected.size() != 1)
        return;
    // QList::value gives a default band for -1, so object targets never index out of range.
    ReportBand band = m_template.bands.value(bandIndex);
    ReportObject object = selected.isEmpty() ? ReportObject()
                                             : m_template.bands.at(selected.first().band).objects.at(selected.first().object);
    // text refers into the local copy of object or band, so the assignment below changes that copy
    // before it is passed on.
    QString &text = target == Target::Text ? object.text
                  : target == Target::ObjectCondition ? object.printIf
                                                      : band.printIf;
    ReportExpressionEditor editor(m_report->links(), m_report->variableNames(), text, target != Target::Text, this);
    if (editor.exec() != QDialog::Accepted)
        return;
    // Conditions are trimmed; text keeps the editor's content as is.
    text = target == Target::Text ? editor.text() : editor.text().trimmed();
    if (target == Target::BandCondition)
        editBand(band);
    else
        editObject(object);
}

void ReportDesigner::embedPicture()
{
    const QList<ObjectRef> selected = m_canvas->selectedObjects();
    if (selected.size() != 1)
        return;
    const ObjectRef r = selected.first();
    ReportObject o = m_template.bands.at(r.band).objects.at(r.object);
    if (o.kind != ReportObject::Kind::Picture)
        return;
    const QString path = m_report->askFile(false, QStringLiteral("选择图片"),
                                           QStringLiteral("图片文件 (*.jpg *.jpeg *.png *.bmp)"), QString());
    if (path.isEmpty())
        return;
    QFile f(path);
    // A file that cannot be opened gives empty data, which also fails the image check.
    const QByteArray data = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    if (QImage::fromData(data).isNull()) {
        m_report->message(QStringLiteral("不是可以使用的图片文件：%1").arg(path));
        return;
    }
    o.imageData = data;
    // Clearing the source makes the object use the embedded data, which the canvas item decodes
    // only when the source is empty.
    o.source.clear();
    editObject(o);
}

bool ReportDesigner::save()
{
    m_properties->commitText();
    QString error;
    if (!m_report->saveTemplate(m_template, &error)) {
        m_report->message(QStringLiteral("保存失败！\n%1").arg(error));
        return false;
    }
    // The current step becomes the clean one, so isModified is false until the next edit, undo or
    // redo.
    m_undo->setClean();
    updateTitle();
    return true;
}

void ReportDesigner::preview()
{
    m_properties->commitText();
    ReportPreview p(m_report, m_report->prepareReport(m_template), this);
    const ReportTemplate shown = m_template;
    // The rebuild starts from a copy of the template as it was when preview opened, so page
    // changes made in the preview only rebuild pages and never alter the designer's template.
    p.setRebuild([this, shown](const ReportPageSetup &page) {
        ReportTemplate t = shown;
        t.page = page;
        return m_report->prepareReport(t);
    }, m_template.page);
    p.exec();
}

void ReportDesigner::pageSetup()
{
    // The printer only carries the page layout to and from the dialog; the step keeps the
    // selection and current band.
    QPrinter printer;
    printer.setPageLayout(m_template.page.pageLayout());
    QPageSetupDialog dialog(&printer, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    ReportTemplate t = m_template;
    t.page.setPageLayout(printer.pageLayout());
    change(t, QStringLiteral("页面设置"), m_canvas->selectedObjects(), m_canvas->currentBand());
}

bool ReportDesigner::askToSave()
{
    m_properties->commitText();
    if (!isModified())
        return true;
    // Yes closes only if saving works; No closes without saving; any other answer keeps the
    // designer open.
    switch (m_report->ask(QStringLiteral("报表格式已经修改，需要保存吗？"))) {
    case QMessageBox::Yes:
        return save();
    case QMessageBox::No:
        return true;
    default:
        return false;
    }
}

void ReportDesigner::reject()
{
    // The toolbar's close action, Escape and the window's close button all reach here, so each
    // asks about unsaved changes first.
    if (askToSave())
        QDialog::reject();
}
