/*
 * Shows a fixed-size frameless splash window centred on the primary screen, with a brand picture
 * filling it and a white version line painted near its bottom right.
 */
#include "splash_form.h"

#include "brand_picture.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

TSplashForm::TSplashForm(QWidget *parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("SplashForm"));
    setFixedSize(425, 224);
    // Without a primary screen the window keeps the position Qt gives it.
    if (QScreen *s = QGuiApplication::primaryScreen())
        move(s->geometry().center() - rect().center());
}

void TSplashForm::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.drawPixmap(0, 0, BrandPicture(size(), QStringLiteral("Quendrel"), 40, QStringLiteral("人事档案管理系统")));
    p.setPen(Qt::white);
    // The text box runs from y 180 to 210 of the 224-pixel height and stops 20 pixels short of the
    // right edge.
    p.drawText(QRect(0, 180, width() - 20, 30), Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("Version 6.1"));
}
