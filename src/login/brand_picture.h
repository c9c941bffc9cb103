#pragma once

#include <QPixmap>
#include <QSize>
#include <QString>

// The program's built-in picture: a blue gradient with a title, and a subtitle below it when
// given. Sizes are pixels. The login dialogs, about box, splash and main window all use it.
QPixmap BrandPicture(const QSize &size, const QString &title, int titlePixels, const QString &subtitle = {});
