/*
 * Paints a 110 by 150 pixel picture: a top-to-bottom colour gradient with bold, 14-point white
 * brand text centred over it.
 */
#include "login_side_picture.h"

#include <QLinearGradient>
#include <QPainter>

QPixmap LoginSidePicture()
{
    QPixmap pm(110, 150);
    QPainter p(&pm);
    QLinearGradient g(0, 0, 0, pm.height());
    g.setColorAt(0, QColor(0x1f, 0x4e, 0x79));
    g.setColorAt(1, QColor(0x6f, 0xa8, 0xdc));
    p.fillRect(pm.rect(), g);
    p.setPen(Qt::white);
    QFont f = p.font();
    f.setPointSize(14);
    f.setBold(true);
    p.setFont(f);
    p.drawText(pm.rect(), Qt::AlignCenter, QStringLiteral("Quendrel"));
    return pm;
}
