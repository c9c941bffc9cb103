#pragma once

#include "report_page.h"

#include <QRectF>
#include <QWidget>

// Shows one built page at a zoom factor (1 = actual size on the screen).
class ReportPageView : public QWidget {
    Q_OBJECT

public:
    explicit ReportPageView(QWidget *parent = nullptr);

    void setPage(const ReportPage &page);
    void setZoom(double zoom);
    double zoom() const { return m_zoom; }
    // A found text is framed; an empty rectangle frames nothing.
    void setHighlight(const QRectF &rect);
    // Screen pixels per tenth of a millimetre at zoom 1.
    double unitScale() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    ReportPage m_page;
    double m_zoom = 1;
    QRectF m_highlight;
};
