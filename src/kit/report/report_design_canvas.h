#pragma once

#include "report_object.h"

#include <QGraphicsView>
#include <QList>
#include <QRect>

#include <optional>

class QRubberBand;
class ReportDesignBandItem;
class ReportDesignObjectItem;
struct ReportTemplate;

// The designer's canvas: the template's bands stacked as on the page, with their objects.
// Objects are placed (with a drawing tool), moved and resized with the mouse, snapping to a
// grid; band bottoms are dragged to change band heights; fields are dropped in from the field
// list. The canvas changes nothing itself: it reports each finished gesture, the designer
// changes the template (with undo) and has the canvas show it again.
class ReportDesignCanvas : public QGraphicsView {
    Q_OBJECT

public:
    static const QString FieldMimeType;

    struct ObjectRef {
        int band = -1;
        int object = -1;
        bool operator==(const ObjectRef &o) const { return band == o.band && object == o.object; }
    };
    struct Move {
        ObjectRef ref;
        int toBand = -1;
        QRect rect;   // in the coordinates of toBand
    };

    explicit ReportDesignCanvas(QWidget *parent = nullptr);

    // Shows the template (which stays the designer's); call again after every change.
    void showTemplate(const ReportTemplate *reportTemplate);

    QList<ObjectRef> selectedObjects() const { return m_selected; }
    int currentBand() const { return m_currentBand; }
    void select(const QList<ObjectRef> &objects, int band);

    bool snapToGrid() const { return m_snap; }
    void setSnapToGrid(bool snap);
    static constexpr int Grid = 10;   // one millimetre
    // The object kind a click places next; none: clicks select.
    void setTool(std::optional<ReportObject::Kind> kind);
    std::optional<ReportObject::Kind> tool() const { return m_tool; }
    double zoom() const { return m_zoom; }
    void setZoom(double zoom);

    // Where an object or band is shown, in scene coordinates (for tests and scrolling).
    QRectF sceneRectOf(const ObjectRef &ref) const;
    QRectF bandSceneRect(int band) const;

Q_SIGNALS:
    void selectionChanged();
    void objectsMoved(const QList<ReportDesignCanvas::Move> &moves);
    void bandResized(int band, int height);
    void placeRequested(int band, const QPoint &at, ReportObject::Kind kind);
    void fieldDropped(int band, const QPoint &at, const QString &expression);
    void deleteRequested();
    void editRequested();
    void toolFinished();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    enum class Gesture { None, Pending, Move, Resize, BandResize, RubberBand };

    ReportDesignObjectItem *objectItem(const ObjectRef &ref) const;
    ReportDesignObjectItem *objectAt(const QPointF &scenePoint) const;
    int bandAt(const QPointF &scenePoint, bool bodyOnly) const;
    int bandEdgeAt(const QPointF &scenePoint) const;
    double tolerance() const;   // a few screen pixels, in scene units
    double snap(double v, bool free) const;
    void updateMarks();
    void updateCursor(const QPointF &scenePoint);
    void finishMove();

    const ReportTemplate *m_template = nullptr;
    QList<ReportDesignBandItem *> m_bands;
    QList<ObjectRef> m_selected;
    int m_currentBand = -1;
    bool m_snap = true;
    double m_zoom = 1;
    std::optional<ReportObject::Kind> m_tool;

    Gesture m_gesture = Gesture::None;
    QPoint m_pressView;
    QPointF m_pressScene;
    QList<QRectF> m_startRects;   // selected objects at the press, band coordinates
    int m_grips = 0;
    int m_resizedBand = -1;
    double m_startHeight = 0;
    QRubberBand *m_rubberBand = nullptr;
};
