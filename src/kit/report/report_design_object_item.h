#pragma once

#include "report_object.h"

#include <QGraphicsItem>
#include <QImage>

// An object on the designer's canvas, drawn much as it prints (expressions shown as written),
// with grips around it while selected. Its position is in band coordinates.
class ReportDesignObjectItem : public QGraphicsItem {
public:
    enum Edge { EdgeLeft = 1, EdgeTop = 2, EdgeRight = 4, EdgeBottom = 8 };

    ReportDesignObjectItem(int bandIndex, int objectIndex, const ReportObject &object,
                           QGraphicsItem *parent);

    int bandIndex() const { return m_bandIndex; }
    int objectIndex() const { return m_objectIndex; }
    ReportObject::Kind kind() const { return m_object.kind; }
    // Where the object stands now, in band coordinates (moves while it is dragged).
    QRectF objectRect() const { return QRectF(pos(), m_size); }
    void setObjectRect(const QRectF &rect);
    void setMarked(bool marked);
    bool isMarked() const { return m_marked; }
    // The grips under an item point (Edge flags), given the tolerance in item units.
    int gripAt(const QPointF &itemPoint, double tolerance) const;

    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

private:
    int m_bandIndex;
    int m_objectIndex;
    ReportObject m_object;
    QSizeF m_size;
    QImage m_image;
    bool m_marked = false;
};
