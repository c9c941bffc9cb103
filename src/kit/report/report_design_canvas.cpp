/*
 * Shows a template as a column of band items, each with its objects as child items, and turns
 * mouse, key and drop input into signals; it holds the template as const. A press chooses a
 * gesture: resizing the one selected object, moving the selection, dragging a band's height, or a
 * rubber band. Moves update the items directly, and the release emits objectsMoved, bandResized or
 * a new selection. Objects are found by band and object index, so showTemplate must rebuild the
 * items after the template changes. Positions snap to Grid unless Alt is held.
 */
#include "report_design_canvas.h"

#include "report_design_band_item.h"
#include "report_design_object_item.h"
#include "report_template.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QRubberBand>

// Drags carry a field name under this type as UTF-8 bytes; dropEvent decodes it.
const QString ReportDesignCanvas::FieldMimeType = QStringLiteral("application/x-quendrel-report-field");

namespace {

// Scene space between one band's body and the next band's caption.
constexpr double BandGap = 10;
// Smallest width and height a resize leaves an object; lines may shrink to zero instead.
constexpr double MinimumSize = 10;

} // namespace

ReportDesignCanvas::ReportDesignCanvas(QWidget *parent)
    : QGraphicsView(parent)
{
    setScene(new QGraphicsScene(this));
    setAcceptDrops(true);
    // Drops arrive at the viewport, so it must accept them as well as the view.
    viewport()->setAcceptDrops(true);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setBackgroundBrush(QColor(150, 150, 150));
    setRenderHint(QPainter::Antialiasing);
    setRenderHint(QPainter::TextAntialiasing);
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setZoom(1);
}

void ReportDesignCanvas::showTemplate(const ReportTemplate *reportTemplate)
{
    m_template = reportTemplate;
    // Any gesture in progress is dropped, since the items it works on are about to be deleted.
    m_gesture = Gesture::None;
    scene()->clear();
    m_bands.clear();
    if (!m_template)
        return;
    const double width = m_template->page.contentWidth();
    double y = 0;
    // y advances by the caption, the band body sits there, then y moves past the body and BandGap.
    // For example, two bands of height 100 put the first body at 45 and the second at 45 + 100 +
    // 10 + 45 = 200.
    for (int i = 0; i < m_template->bands.size(); ++i) {
        const ReportBand &band = m_template->bands.at(i);
        y += ReportDesignBandItem::CaptionHeight;
        auto *bandItem = new ReportDesignBandItem(i, band, width);
        bandItem->setPos(0, y);
        bandItem->setGrid(m_snap ? Grid : 0);
        scene()->addItem(bandItem);
        m_bands.append(bandItem);
        for (int j = 0; j < band.objects.size(); ++j)
            new ReportDesignObjectItem(i, j, band.objects.at(j), bandItem);
        y += band.height + BandGap;
    }
    scene()->setSceneRect(QRectF(-50, -50, width + 100, y + 100));
    // Keeps only the selected references that still name an item. They are plain indices, so after
    // a rebuild a reference may name whatever object now sits at that index.
    QList<ObjectRef> kept;
    for (const ObjectRef &r : std::as_const(m_selected)) {
        if (objectItem(r))
            kept.append(r);
    }
    m_selected = kept;
    // A current band past the end moves to the last band, or to -1 when there are none.
    if (m_currentBand >= m_bands.size())
        m_currentBand = m_bands.isEmpty() ? -1 : int(m_bands.size()) - 1;
    updateMarks();
}

void ReportDesignCanvas::select(const QList<ObjectRef> &objects, int band)
{
    m_selected.clear();
    for (const ObjectRef &r : objects) {
        if (objectItem(r))
            m_selected.append(r);
    }
    // The first selected object's band overrides the band passed in; references without an item
    // are dropped first.
    m_currentBand = band >= 0 && band < m_bands.size() ? band : -1;
    if (!m_selected.isEmpty())
        m_currentBand = m_selected.first().band;
    updateMarks();
    Q_EMIT selectionChanged();
}

void ReportDesignCanvas::setSnapToGrid(bool snap)
{
    m_snap = snap;
    for (ReportDesignBandItem *b : std::as_const(m_bands))
        b->setGrid(snap ? Grid : 0);
}

void ReportDesignCanvas::setTool(std::optional<ReportObject::Kind> kind)
{
    m_tool = kind;
    viewport()->setCursor(kind ? Qt::CrossCursor : Qt::ArrowCursor);
}

void ReportDesignCanvas::setZoom(double zoom)
{
    // Zoom is held to 0.25–4. At 1, one scene unit (a tenth of a millimetre) is logicalDpiX / 254
    // pixels; for example, at 96 dpi a width of 2100 units is about 794 pixels.
    m_zoom = qBound(0.25, zoom, 4.0);
    resetTransform();
    const double s = m_zoom * logicalDpiX() / 254.0;
    scale(s, s);
}

QRectF ReportDesignCanvas::sceneRectOf(const ObjectRef &ref) const
{
    const ReportDesignObjectItem *item = objectItem(ref);
    if (!item)
        return {};
    // Maps the object's top-left from its band into the scene and keeps its size; this holds
    // because band items are only moved, not scaled.
    return QRectF(item->parentItem()->mapToScene(item->objectRect().topLeft()), item->objectRect().size());
}

QRectF ReportDesignCanvas::bandSceneRect(int band) const
{
    if (band < 0 || band >= m_bands.size())
        return {};
    const ReportDesignBandItem *b = m_bands.at(band);
    return QRectF(b->pos(), b->bodyRect().size());
}

ReportDesignObjectItem *ReportDesignCanvas::objectItem(const ObjectRef &ref) const
{
    if (ref.band < 0 || ref.band >= m_bands.size())
        return nullptr;
    // Searches the band's children for the object index; every child of a band item is an object
    // item, which the static_cast relies on.
    const QList<QGraphicsItem *> children = m_bands.at(ref.band)->childItems();
    for (QGraphicsItem *c : children) {
        auto *item = static_cast<ReportDesignObjectItem *>(c);
        if (item->objectIndex() == ref.object)
            return item;
    }
    return nullptr;
}

ReportDesignObjectItem *ReportDesignCanvas::objectAt(const QPointF &scenePoint) const
{
    // Each object is widened by the tolerance so thin ones such as lines can be picked. Items are
    // tried topmost first.
    const double t = tolerance();
    const QList<QGraphicsItem *> hits = scene()->items(scenePoint);
    for (QGraphicsItem *hit : hits) {
        // The cast skips band items, which also lie under the point.
        auto *item = dynamic_cast<ReportDesignObjectItem *>(hit);
        if (!item)
            continue;
        const QPointF local = item->parentItem()->mapFromScene(scenePoint);
        if (item->objectRect().adjusted(-t, -t, t, t).contains(local))
            return item;
    }
    return nullptr;
}

int ReportDesignCanvas::bandAt(const QPointF &scenePoint, bool bodyOnly) const
{
    for (const ReportDesignBandItem *b : m_bands) {
        QRectF r(b->pos(), b->bodyRect().size());
        // Without bodyOnly, a point on a band's caption strip counts for that band.
        if (!bodyOnly)
            r.setTop(r.top() - ReportDesignBandItem::CaptionHeight);
        if (r.contains(scenePoint))
            return b->bandIndex();
    }
    return -1;
}

int ReportDesignCanvas::bandEdgeAt(const QPointF &scenePoint) const
{
    const double t = tolerance();
    for (const ReportDesignBandItem *b : m_bands) {
        const double bottom = b->pos().y() + b->bodyHeight();
        // A point within the tolerance of a band's bottom edge, inside its width, grabs that
        // band's height.
        if (qAbs(scenePoint.y() - bottom) <= t && scenePoint.x() >= 0
            && scenePoint.x() <= b->bodyRect().width())
            return b->bandIndex();
    }
    return -1;
}

double ReportDesignCanvas::tolerance() const
{
    const double s = transform().m11();
    // The tolerance is four pixels in scene units at the current scale, with 10 units when the
    // scale is unusable; for example, at 0.5 pixels per unit it is 8 units.
    return s > 0 ? 4 / s : 10;
}

double ReportDesignCanvas::snap(double v, bool free) const
{
    // Without snapping, or with Alt held, values still round to whole units; with snapping they
    // round to the nearest multiple of Grid.
    if (!m_snap || free)
        return qRound(v);
    return qRound(v / Grid) * Grid;
}

void ReportDesignCanvas::updateMarks()
{
    // Refreshes the current-band and selection highlights; it must follow every change to
    // m_selected or m_currentBand.
    for (ReportDesignBandItem *b : std::as_const(m_bands)) {
        b->setCurrent(b->bandIndex() == m_currentBand);
        for (QGraphicsItem *c : b->childItems()) {
            auto *item = static_cast<ReportDesignObjectItem *>(c);
            item->setMarked(m_selected.contains(ObjectRef{ item->bandIndex(), item->objectIndex() }));
        }
    }
}

void ReportDesignCanvas::updateCursor(const QPointF &scenePoint)
{
    Qt::CursorShape shape = m_tool ? Qt::CrossCursor : Qt::ArrowCursor;
    // The cursor shows what a press would do here, checked in the same order as mousePressEvent: a
    // grip of the single selected object, then an object to move, then a band edge. Two edges at a
    // corner give a diagonal cursor.
    if (!m_tool) {
        int grips = 0;
        if (m_selected.size() == 1) {
            if (const ReportDesignObjectItem *item = objectItem(m_selected.first()))
                grips = item->gripAt(item->mapFromScene(scenePoint), tolerance());
        }
        if (grips == (ReportDesignObjectItem::EdgeLeft | ReportDesignObjectItem::EdgeTop)
            || grips == (ReportDesignObjectItem::EdgeRight | ReportDesignObjectItem::EdgeBottom))
            shape = Qt::SizeFDiagCursor;
        else if (grips == (ReportDesignObjectItem::EdgeRight | ReportDesignObjectItem::EdgeTop)
                 || grips == (ReportDesignObjectItem::EdgeLeft | ReportDesignObjectItem::EdgeBottom))
            shape = Qt::SizeBDiagCursor;
        else if (grips & (ReportDesignObjectItem::EdgeLeft | ReportDesignObjectItem::EdgeRight))
            shape = Qt::SizeHorCursor;
        else if (grips)
            shape = Qt::SizeVerCursor;
        else if (objectAt(scenePoint))
            shape = Qt::SizeAllCursor;
        else if (bandEdgeAt(scenePoint) >= 0)
            shape = Qt::SizeVerCursor;
    }
    viewport()->setCursor(shape);
}

void ReportDesignCanvas::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QGraphicsView::mousePressEvent(event);
        return;
    }
    setFocus();
    m_pressView = event->position().toPoint();
    m_pressScene = mapToScene(m_pressView);
    m_gesture = Gesture::None;
    const bool free = event->modifiers() & Qt::AltModifier;

    // With a tool armed, a press inside a band body ends the tool and asks for a new object at the
    // snapped point in band coordinates; a press elsewhere keeps the tool.
    if (m_tool) {
        const int band = bandAt(m_pressScene, true);
        if (band >= 0) {
            const QPointF local = m_pressScene - m_bands.at(band)->pos();
            // The kind is read before setTool clears m_tool.
            const ReportObject::Kind kind = *m_tool;
            setTool(std::nullopt);
            Q_EMIT toolFinished();
            Q_EMIT placeRequested(band, QPoint(int(snap(local.x(), free)), int(snap(local.y(), free))), kind);
        }
        return;
    }
    // Grips work only with exactly one object selected. They are checked before hit testing, so a
    // grip just outside the object's edge still resizes it.
    if (m_selected.size() == 1) {
        const ReportDesignObjectItem *item = objectItem(m_selected.first());
        const int grips = item ? item->gripAt(item->mapFromScene(m_pressScene), tolerance()) : 0;
        if (grips) {
            m_gesture = Gesture::Resize;
            m_grips = grips;
            m_startRects = { item->objectRect() };
            return;
        }
    }
    if (ReportDesignObjectItem *item = objectAt(m_pressScene)) {
        const ObjectRef ref{ item->bandIndex(), item->objectIndex() };
        if (event->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier)) {
            if (m_selected.contains(ref))
                m_selected.removeAll(ref);
            else
                m_selected.append(ref);
        } else if (!m_selected.contains(ref)) {
            m_selected = { ref };
        } else {
            // The object pressed leads the move and the property panel.
            m_selected.removeAll(ref);
            m_selected.prepend(ref);
        }
        m_currentBand = ref.band;
        updateMarks();
        Q_EMIT selectionChanged();
        m_startRects.clear();
        // Start rectangles are stored in selection order, so m_startRects.at(i) stays paired with
        // m_selected.at(i) during the move.
        for (const ObjectRef &r : std::as_const(m_selected))
            m_startRects.append(objectItem(r)->objectRect());
        // A Ctrl or Shift press that removed the object starts no move; otherwise the move waits
        // until the pointer passes the drag distance.
        m_gesture = m_selected.contains(ref) ? Gesture::Pending : Gesture::None;
        return;
    }
    const int edge = bandEdgeAt(m_pressScene);
    if (edge >= 0) {
        m_gesture = Gesture::BandResize;
        m_resizedBand = edge;
        m_startHeight = m_bands.at(edge)->bodyHeight();
        return;
    }
    // A press on empty space clears the selection, makes the band under it (caption included)
    // current, and starts a rubber band in view coordinates.
    m_selected.clear();
    m_currentBand = bandAt(m_pressScene, false);
    updateMarks();
    Q_EMIT selectionChanged();
    m_gesture = Gesture::RubberBand;
    if (!m_rubberBand)
        m_rubberBand = new QRubberBand(QRubberBand::Rectangle, viewport());
    m_rubberBand->setGeometry(QRect(m_pressView, QSize()));
    m_rubberBand->show();
}

void ReportDesignCanvas::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint viewPoint = event->position().toPoint();
    const QPointF scenePoint = mapToScene(viewPoint);
    const bool free = event->modifiers() & Qt::AltModifier;
    const QPointF delta = scenePoint - m_pressScene;
    switch (m_gesture) {
    case Gesture::None:
        updateCursor(scenePoint);
        return;
    case Gesture::Pending:
        if ((viewPoint - m_pressView).manhattanLength() < QApplication::startDragDistance())
            return;
        m_gesture = Gesture::Move;
        [[fallthrough]];
    case Gesture::Move: {
        // The leading object snaps to the grid; the others keep their distance to it.
        const QPointF lead = m_startRects.first().topLeft();
        // For example, with a Grid of 10, a lead at x 23 dragged by 30 snaps to 50, so every
        // object moves by 27.
        const QPointF step(snap(lead.x() + delta.x(), free) - lead.x(),
                           snap(lead.y() + delta.y(), free) - lead.y());
        for (int i = 0; i < m_selected.size(); ++i)
            objectItem(m_selected.at(i))->setObjectRect(m_startRects.at(i).translated(step));
        return;
    }
    case Gesture::Resize: {
        const QRectF start = m_startRects.first();
        ReportDesignObjectItem *item = objectItem(m_selected.first());
        const double minimum = item->kind() == ReportObject::Kind::Line ? 0 : MinimumSize;
        double left = start.left(), top = start.top(), right = start.right(), bottom = start.bottom();
        // Each dragged edge snaps on its own and stops the minimum short of the opposite edge, so
        // the rectangle never turns inside out.
        if (m_grips & ReportDesignObjectItem::EdgeLeft)
            left = qMin(snap(left + delta.x(), free), right - minimum);
        if (m_grips & ReportDesignObjectItem::EdgeRight)
            right = qMax(snap(right + delta.x(), free), left + minimum);
        if (m_grips & ReportDesignObjectItem::EdgeTop)
            top = qMin(snap(top + delta.y(), free), bottom - minimum);
        if (m_grips & ReportDesignObjectItem::EdgeBottom)
            bottom = qMax(snap(bottom + delta.y(), free), top + minimum);
        item->setObjectRect(QRectF(QPointF(left, top), QPointF(right, bottom)));
        return;
    }
    case Gesture::BandResize: {
        // The height follows the drag but never goes below zero, and every later band shifts by
        // the change so the gaps stay; the template hears of it only on release.
        const double height = qMax(0.0, snap(m_startHeight + delta.y(), free));
        const double shift = height - m_bands.at(m_resizedBand)->bodyHeight();
        m_bands.at(m_resizedBand)->setBodyHeight(height);
        for (int i = m_resizedBand + 1; i < m_bands.size(); ++i)
            m_bands.at(i)->moveBy(0, shift);
        return;
    }
    case Gesture::RubberBand:
        m_rubberBand->setGeometry(QRect(m_pressView, viewPoint).normalized());
        return;
    }
}

void ReportDesignCanvas::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QGraphicsView::mouseReleaseEvent(event);
        return;
    }
    const Gesture gesture = m_gesture;
    // The gesture is cleared before acting, so a handler that rebuilds the canvas in response
    // finds no gesture in progress.
    m_gesture = Gesture::None;
    switch (gesture) {
    case Gesture::None:
    case Gesture::Pending:
        return;
    case Gesture::Move:
    case Gesture::Resize:
        finishMove();
        return;
    case Gesture::BandResize: {
        const int height = qRound(m_bands.at(m_resizedBand)->bodyHeight());
        // Emits only when the rounded height differs from the start.
        if (height != qRound(m_startHeight))
            Q_EMIT bandResized(m_resizedBand, height);
        return;
    }
    case Gesture::RubberBand: {
        m_rubberBand->hide();
        const QRectF area = mapToScene(m_rubberBand->geometry()).boundingRect();
        // A click without a drag leaves the selection cleared, as the press left it.
        if (area.width() < 1 && area.height() < 1)
            return;
        m_selected.clear();
        for (const ReportDesignBandItem *b : std::as_const(m_bands)) {
            for (QGraphicsItem *c : b->childItems()) {
                auto *item = static_cast<ReportDesignObjectItem *>(c);
                const ObjectRef ref{ item->bandIndex(), item->objectIndex() };
                // Each object's scene rectangle is widened by one unit so zero-width lines can
                // still meet the area.
                if (area.intersects(sceneRectOf(ref).adjusted(-1, -1, 1, 1)))
                    m_selected.append(ref);
            }
        }
        if (!m_selected.isEmpty())
            m_currentBand = m_selected.first().band;
        updateMarks();
        Q_EMIT selectionChanged();
        return;
    }
    }
}

// Turns the items' current places into Move requests in whole units; the items keep their new
// places, and the template changes only through the signal.
void ReportDesignCanvas::finishMove()
{
    QList<Move> moves;
    for (int i = 0; i < m_selected.size(); ++i) {
        const ObjectRef ref = m_selected.at(i);
        const ReportDesignObjectItem *item = objectItem(ref);
        const QRectF now = item->objectRect();
        const QRectF scenePlace = sceneRectOf(ref);
        // An object dragged into another band moves to that band.
        int toBand = bandAt(scenePlace.center(), true);
        // When the centre lies in no band body, the object stays in its own band, at its new place
        // relative to that band.
        if (toBand < 0)
            toBand = ref.band;
        const QPointF topLeft = scenePlace.topLeft() - m_bands.at(toBand)->pos();
        const QRect rect(QPoint(qRound(topLeft.x()), qRound(topLeft.y())),
                         QSize(qRound(now.width()), qRound(now.height())));
        // Objects that neither changed band nor left their start rectangle are skipped, and
        // nothing is emitted when none changed.
        if (toBand != ref.band || QRectF(rect) != m_startRects.at(i))
            moves.append({ ref, toBand, rect });
    }
    if (!moves.isEmpty())
        Q_EMIT objectsMoved(moves);
}

void ReportDesignCanvas::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && objectAt(mapToScene(event->position().toPoint())))
        Q_EMIT editRequested();
}

void ReportDesignCanvas::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Delete) {
        // Delete is forwarded even when nothing is selected.
        Q_EMIT deleteRequested();
        return;
    }
    if (event->key() == Qt::Key_Escape && m_tool) {
        setTool(std::nullopt);
        Q_EMIT toolFinished();
        return;
    }
    QPoint step;
    switch (event->key()) {
    case Qt::Key_Left: step = QPoint(-1, 0); break;
    case Qt::Key_Right: step = QPoint(1, 0); break;
    case Qt::Key_Up: step = QPoint(0, -1); break;
    case Qt::Key_Down: step = QPoint(0, 1); break;
    default:
        QGraphicsView::keyPressEvent(event);
        return;
    }
    if (m_selected.isEmpty())
        return;
    // Arrows move by a grid step; with Ctrl by a tenth of a millimetre.
    step *= (event->modifiers() & Qt::ControlModifier) ? 1 : Grid;
    QList<Move> moves;
    for (const ObjectRef &ref : std::as_const(m_selected))
        moves.append({ ref, ref.band, objectItem(ref)->objectRect().toRect().translated(step) });
    Q_EMIT objectsMoved(moves);
}

void ReportDesignCanvas::dragEnterEvent(QDragEnterEvent *event)
{
    if (event->mimeData()->hasFormat(FieldMimeType))
        event->acceptProposedAction();
    else
        event->ignore();
}

void ReportDesignCanvas::dragMoveEvent(QDragMoveEvent *event)
{
    // A drag is accepted only over a band body, so every accepted drop has a band.
    const bool inBand = bandAt(mapToScene(event->position().toPoint()), true) >= 0;
    if (event->mimeData()->hasFormat(FieldMimeType) && inBand)
        event->acceptProposedAction();
    else
        event->ignore();
}

void ReportDesignCanvas::dropEvent(QDropEvent *event)
{
    const QPointF scenePoint = mapToScene(event->position().toPoint());
    const int band = bandAt(scenePoint, true);
    if (band < 0 || !event->mimeData()->hasFormat(FieldMimeType)) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    // The drop point becomes band coordinates and is snapped like a placed object.
    const QPointF local = scenePoint - m_bands.at(band)->pos();
    const bool free = event->modifiers() & Qt::AltModifier;
    Q_EMIT fieldDropped(band, QPoint(int(snap(local.x(), free)), int(snap(local.y(), free))),
                        QString::fromUtf8(event->mimeData()->data(FieldMimeType)));
}
