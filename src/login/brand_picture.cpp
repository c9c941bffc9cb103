/*
 * Draws the program's brand picture into a pixmap and builds the fixed-size frame of the
 * login-style dialogs around it, with the picture on the left and a grid of labelled fields over
 * the two buttons on the right. LayOutBrandDialog creates both buttons and hands them back through
 * its pointer arguments, so the caller's members are set once it returns.
 */
#include "brand_picture.h"

#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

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
    // With a subtitle, the title is centred in a rect shortened at the bottom by titlePixels,
    // which lifts it by half that, and the subtitle's rect starts 1.5 titlePixels lower. For 20 px
    // the title rises 10 px and the subtitle, drawn at max(10, 8) = 10 px, sits 15 px below the
    // centre.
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

void LayOutBrandDialog(QDialog *dialog, const QList<QPair<QString, QLineEdit *>> &fields, const QString &okCaption,
                       QPushButton **ok, QPushButton **cancel)
{
    auto *picture = new QLabel(dialog);
    picture->setPixmap(BrandPicture(QSize(110, 150), QStringLiteral("Quendrel"), 19));
    *ok = new QPushButton(okCaption, dialog);
    (*ok)->setObjectName(QStringLiteral("Okbtn"));
    *cancel = new QPushButton(QStringLiteral("放弃"), dialog);
    (*cancel)->setObjectName(QStringLiteral("CancelBtn"));
    (*ok)->setAutoDefault(false);
    (*cancel)->setAutoDefault(false);

    auto *grid = new QGridLayout;
    for (int i = 0; i < fields.size(); ++i) {
        grid->addWidget(new QLabel(fields.at(i).first, dialog), i, 0);
        grid->addWidget(fields.at(i).second, i, 1);
    }
    if (!fields.isEmpty())
        fields.first().second->setMinimumWidth(200);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(*ok);
    buttons->addWidget(*cancel);
    auto *right = new QVBoxLayout;
    right->addStretch();
    right->addLayout(grid);
    right->addSpacing(10);
    right->addLayout(buttons);
    right->addStretch();
    auto *row = new QHBoxLayout(dialog);
    row->addWidget(picture);
    row->addLayout(right);
    // SetFixedSize makes the dialog take its layout's size hint and keeps the operator from
    // resizing it.
    row->setSizeConstraint(QLayout::SetFixedSize);
}
