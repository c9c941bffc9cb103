#pragma once

// Images for the picture tests: a photograph's worth of detail, a small drawing, and their bytes.
#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>

namespace TestImages {

// Smooth colours with grain, as a photograph has: JPEG holds it in a fraction of PNG's bytes.
inline QImage photo(int width, int height, quint32 seed)
{
    QRandomGenerator random(seed);
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        QRgb *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const int grain = int(random.bounded(48)) - 24;
            line[x] = qRgb(qBound(0, 255 * x / width + grain, 255), qBound(0, 255 * y / height + grain, 255),
                           qBound(0, 128 + grain, 255));
        }
    }
    return image;
}

// A red disc on a transparent ground.
inline QImage drawing(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setBrush(Qt::red);
    painter.drawEllipse(image.rect().adjusted(2, 2, -2, -2));
    return image;
}

inline QByteArray bytes(const QImage &image, const char *format, int quality = -1)
{
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format, quality);
    return out;
}

} // namespace TestImages
