/*
 * Draws the grid's title row or rows with captions, colours and sort markers taken from the grid's
 * columns, and keeps a line edit per section as a filter cell in the band below the titles.
 * editorFor creates these editors on demand and caches them by logical index. updateFilterEditors
 * places them again whenever sections resize, change count or change geometry. Presses and double
 * clicks in the filter band never reach the base class, so only the title area starts section
 * clicks.
 */
#include "grid_header_view.h"

#include "data_grid.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

GridHeaderView::GridHeaderView(DataGrid *grid, bool frozenPart, QWidget *parent)
    : QHeaderView(Qt::Horizontal, parent)
    , m_grid(grid)
    , m_frozenPart(frozenPart)
{
    setSectionsClickable(true);
    setSectionsMovable(false);
    setHighlightSections(false);
    setDefaultAlignment(Qt::AlignCenter);
    setMinimumSectionSize(8);
    connect(this, &QHeaderView::sectionClicked, this,
            [this](int logical) { Q_EMIT titleClicked(logical, m_releaseModifiers); });
    connect(this, &QHeaderView::sectionResized, this, &GridHeaderView::updateFilterEditors);
    connect(this, &QHeaderView::sectionCountChanged, this, &GridHeaderView::updateFilterEditors);
    connect(this, &QHeaderView::geometriesChanged, this, &GridHeaderView::updateFilterEditors);
}

int GridHeaderView::titleHeight() const
{
    // Font height plus 8 pixels, doubled for two-level titles: a 16 pixel font gives 24, or 48.
    const int line = fontMetrics().height() + 8;
    return m_grid->hasTwoLevelTitles() ? 2 * line : line;
}

int GridHeaderView::filterRowHeight() const
{
    // Zero when the filter row is off, so sizeHint and the editors' band shrink to the titles
    // alone.
    return m_grid->isFilterRowVisible() ? fontMetrics().height() + 8 : 0;
}

QSize GridHeaderView::sizeHint() const
{
    QSize size = QHeaderView::sizeHint();
    size.setHeight(titleHeight() + filterRowHeight());
    return size;
}

void GridHeaderView::titlesChanged()
{
    // Makes the owning view ask sizeHint again, since the height depends on titles and filter row.
    updateGeometry();
    updateFilterEditors();
    viewport()->update();
}

bool GridHeaderView::servesFilterCell(int logicalIndex) const
{
    if (!m_grid->isFilterRowVisible() || isSectionHidden(logicalIndex))
        return false;
    // A model column with no grid column behind it (-1) gets no filter cell.
    const int c = m_grid->columnOfModelColumn(logicalIndex);
    if (c < 0)
        return false;
    // The main header's frozen sections lie under the frozen part, which has its own cells.
    const bool frozen = c < m_grid->frozenCount() && !m_grid->frozenView()->isHidden();
    return m_frozenPart || !frozen;
}

QLineEdit *GridHeaderView::editorFor(int logicalIndex)
{
    // The QPointer reads null once an editor is deleted; a fresh one then replaces the entry.
    QLineEdit *editor = m_editors.value(logicalIndex);
    if (editor)
        return editor;
    // Parented to the viewport so its geometry uses the same coordinates as
    // sectionViewportPosition.
    editor = new QLineEdit(viewport());
    editor->setFrame(false);
    editor->setText(m_grid->filterCellText(m_grid->columnOfModelColumn(logicalIndex)));
    editor->installEventFilter(this);
    connect(editor, &QLineEdit::editingFinished, this,
            [this, logicalIndex, editor] { m_grid->filterCellEdited(logicalIndex, editor->text()); });
    m_editors.insert(logicalIndex, editor);
    return editor;
}

void GridHeaderView::updateFilterEditors()
{
    const int top = titleHeight();
    const int height = filterRowHeight();
    for (int logical = 0; logical < count(); ++logical) {
        if (!servesFilterCell(logical)) {
            if (QLineEdit *editor = m_editors.value(logical))
                editor->hide();
            continue;
        }
        QLineEdit *editor = editorFor(logical);
        // Inset one pixel on every side so the border painted by paintSection stays visible: a
        // section at x 40, 100 wide, gets an editor at x 41, 98 wide.
        editor->setGeometry(sectionViewportPosition(logical) + 1, top + 1, sectionSize(logical) - 2, height - 2);
        editor->show();
    }
    // Editors of sections beyond the current count are hidden, not deleted, and are reused if the
    // count grows again.
    for (auto it = m_editors.begin(); it != m_editors.end(); ++it)
        if (it.key() >= count() && it.value())
            it.value()->hide();
}

void GridHeaderView::filterTextsChanged()
{
    for (auto it = m_editors.begin(); it != m_editors.end(); ++it) {
        QLineEdit *editor = it.value();
        const QString text = m_grid->filterCellText(m_grid->columnOfModelColumn(it.key()));
        // Text is set only when it differs, so an editor already showing it keeps its cursor and
        // selection.
        if (editor && editor->text() != text)
            editor->setText(text);
    }
}

bool GridHeaderView::eventFilter(QObject *watched, QEvent *event)
{
    // Enter in a filter cell filters and goes no further (not to the grid, not to a dialog's
    // default button).
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        auto *editor = qobject_cast<QLineEdit *>(watched);
        if (editor && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
            // -1 for an editor this header does not own; Enter is still swallowed below.
            const int logical = m_editors.key(editor, -1);
            if (logical >= 0)
                m_grid->filterCellEdited(logical, editor->text());
            return true;
        }
    }
    return QHeaderView::eventFilter(watched, event);
}

void GridHeaderView::mousePressEvent(QMouseEvent *event)
{
    // A press at or below the title height lies in the filter band; skipping the base class keeps
    // clicks there from selecting or sorting.
    if (event->position().y() >= titleHeight())
        return;
    QHeaderView::mousePressEvent(event);
}

void GridHeaderView::mouseReleaseEvent(QMouseEvent *event)
{
    // Read by the sectionClicked handler, which the base release handler triggers.
    m_releaseModifiers = event->modifiers();
    QHeaderView::mouseReleaseEvent(event);
}

void GridHeaderView::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->position().y() >= titleHeight())
        return;
    QHeaderView::mouseDoubleClickEvent(event);
}

// The stretch of neighbouring visible sections on this side of the frozen border that share
// the section's upper caption.
QRect GridHeaderView::upperSpan(int section, const QRect &rect) const
{
    // Assumed non-null: paintSection calls this only for sections that have a grid column.
    const GridColumn *self = m_grid->columnOfModelIndex(section);
    const QString upper = self->upperCaption();
    const bool frozen = self->index() < m_grid->frozenCount();
    auto sameGroup = [&](int logical) {
        const GridColumn *c = m_grid->columnOfModelIndex(logical);
        // A neighbour belongs only if its caption is two-level, its upper caption matches, and it
        // lies on the same side of the frozen border.
        return c && c->caption().contains(QLatin1Char('|')) && c->upperCaption() == upper
               && (c->index() < m_grid->frozenCount()) == frozen;
    };
    int first = section;
    int last = section;
    // Walks visual order outwards, passing over hidden sections and stopping at the first visible
    // outsider. With A and B sharing an upper caption and C after them, painting B gives first A
    // and last B.
    for (int v = visualIndex(section) - 1; v >= 0; --v) {
        const int l = logicalIndex(v);
        if (isSectionHidden(l))
            continue;
        if (!sameGroup(l))
            break;
        first = l;
    }
    for (int v = visualIndex(section) + 1; v < count(); ++v) {
        const int l = logicalIndex(v);
        if (isSectionHidden(l))
            continue;
        if (!sameGroup(l))
            break;
        last = l;
    }
    const int left = sectionViewportPosition(first);
    const int right = sectionViewportPosition(last) + sectionSize(last);
    // Every member of the group returns this same rectangle, so the upper caption is centred over
    // the whole group.
    return QRect(left, rect.top(), right - left, rect.height());
}

void GridHeaderView::paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const
{
    const GridColumn *column = m_grid->columnOfModelIndex(logicalIndex);
    const int titles = titleHeight();
    const QRect title(rect.left(), rect.top(), rect.width(), titles);
    const QColor color = column ? column->titleColor() : QColor();
    const int marker = column ? int(column->sortMarker()) : 0;
    // A section without a grid column draws an empty, centred title with no marker.
    if (!column) {
        drawTitle(painter, title, logicalIndex, {}, Qt::AlignCenter, color, 0);
    } else if (m_grid->hasTwoLevelTitles() && column->caption().contains(QLatin1Char('|'))) {
        // The lower level takes the remainder, so an odd title height gives its extra pixel to the
        // lower caption.
        const int upperHeight = titles / 2;
        const QRect upper = upperSpan(logicalIndex, QRect(title.left(), title.top(), title.width(), upperHeight));
        drawTitle(painter, upper, logicalIndex, column->upperCaption(), Qt::AlignCenter, color, 0);
        const QRect lower(title.left(), title.top() + upperHeight, title.width(), titles - upperHeight);
        drawTitle(painter, lower, logicalIndex, column->lowerCaption(), column->titleAlignment(), color, marker);
    } else {
        drawTitle(painter, title, logicalIndex, column->caption(), column->titleAlignment(), color, marker);
    }
    if (m_grid->isFilterRowVisible()) {
        // The filter cell runs from the titles to the section's bottom; the editor lies over this
        // background.
        const QRect cell(rect.left(), titles, rect.width(), rect.height() - titles);
        painter->fillRect(cell, palette().base());
        painter->setPen(palette().color(QPalette::Mid));
        painter->drawRect(cell.adjusted(0, 0, -1, -1));
    }
}

void GridHeaderView::drawTitle(QPainter *painter, const QRect &rect, int logicalIndex, const QString &text,
                               Qt::Alignment alignment, const QColor &color, int marker) const
{
    QStyleOptionHeader option;
    initStyleOption(&option);
    option.rect = rect;
    option.section = logicalIndex;
    option.position = QStyleOptionHeader::Middle;
    style()->drawControl(QStyle::CE_HeaderSection, &option, painter, this);

    painter->save();
    // Twelve pixels stay free on the right for the marker, so the caption elides before reaching
    // it.
    const int markerWidth = marker != 0 ? 12 : 0;
    const QRect textRect = rect.adjusted(3, 0, -3 - markerWidth, 0);
    painter->setPen(color.isValid() ? color : palette().color(QPalette::ButtonText));
    painter->drawText(textRect, int((alignment & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter),
                      fontMetrics().elidedText(text, Qt::ElideRight, textRect.width()));
    if (marker != 0) {
        // Down: the rows run ascending; up: descending.
        const QPointF c(rect.right() - 9, rect.center().y() + 0.5);
        QPainterPath path;
        // Down: flat edge on top and point below; any other non-zero marker draws the point
        // upwards.
        if (marker == int(GridSortMarker::Down)) {
            path.moveTo(c.x() - 4, c.y() - 2);
            path.lineTo(c.x() + 4, c.y() - 2);
            path.lineTo(c.x(), c.y() + 3);
        } else {
            path.moveTo(c.x() - 4, c.y() + 3);
            path.lineTo(c.x() + 4, c.y() + 3);
            path.lineTo(c.x(), c.y() - 2);
        }
        path.closeSubpath();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->fillPath(path, palette().color(QPalette::Dark));
    }
    painter->restore();
}
