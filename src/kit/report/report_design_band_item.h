#pragma once

#include "report_band.h"

#include <QGraphicsItem>

// A band on the designer's canvas: a caption strip above a white body as wide as the page's
// printable width. The band's objects are its child items, placed in band coordinates
// (tenths of a millimetre).
class ReportDesignBandItem : public QGraphicsItem {
public:
    static constexpr double CaptionHeight = 45;

    ReportDesignBandItem(int bandIndex, const ReportBand &band, double width);

    int bandIndex() const { return m_bandIndex; }
    double bodyHeight() const { return m_height; }
    void setBodyHeight(double height);
    void setCurrent(bool current);
    void setGrid(int grid) { m_grid = grid; update(); }
    QRectF bodyRect() const { return QRectF(0, 0, m_width, m_height); }

    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

private:
    int m_bandIndex;
    QString m_caption;
    double m_width;
    double m_height;
    bool m_current = false;
    int m_grid = 0;
};
