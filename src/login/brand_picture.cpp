#include "brand_picture.h"

#include <QLinearGradient>
#include <QPainter>

QPixmap BrandPicture(const QSize &size, const QString &title, int titlePixels, const QString &subtitle)
{
    QPixmap pm(size);
    QPainter p(&pm);
    QLinearGradient g(0, 0, 0, pm.height());
    g.setColorAt(0, QColor(0x1f, 0x4e, 0x79));
    g.setColorAt(1, QColor(0x8c, 0xb8, 0xe2));
    p.fillRect(pm.rect(), g);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setPen(QColor(255, 255, 255, 220));
    QFont f = p.font();
    f.setPixelSize(titlePixels);
    f.setBold(true);
    p.setFont(f);
    const int shift = subtitle.isEmpty() ? 0 : titlePixels / 2;
    p.drawText(pm.rect().adjusted(0, 0, 0, -2 * shift), Qt::AlignCenter, title);
    if (!subtitle.isEmpty()) {
        f.setPixelSize(qMax(10, titlePixels * 2 / 5));
        f.setBold(false);
        p.setFont(f);
        p.drawText(pm.rect().adjusted(0, 2 * shift + titlePixels / 2, 0, 0), Qt::AlignCenter, subtitle);
    }
    return pm;
}
