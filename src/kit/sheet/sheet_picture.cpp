/*
 * Builds SheetPicture values from image bytes or from a QImage. PNG and JPEG bytes are kept
 * untouched, other images are re-encoded, and anchors and sizes are clamped to non-negative
 * values.
 */
#include "sheet_picture.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>

namespace {

// Encodes into memory; an empty array means the save failed.
QByteArray encoded(const QImage &image, const char *format, int quality = -1)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, format, quality))
        return {};
    return bytes;
}

} // namespace

SheetPicture SheetPicture::fromData(const QByteArray &data)
{
    // A workbook holds PNG and JPEG as they are; anything else goes in as PNG.
    const bool png = data.startsWith("\x89PNG\r\n\x1A\n");
    const bool jpeg = data.startsWith("\xFF\xD8\xFF");
    if (!png && !jpeg)
        return fromImage(QImage::fromData(data));

    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, png ? "png" : "jpeg");
    // The size is read from the image header without decoding the pixels; an invalid or zero-area
    // size gives a null picture.
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty())
        return {};
    SheetPicture picture;
    picture.m_data = data;
    picture.m_format = png ? Png : Jpeg;
    picture.m_imageSize = size;
    picture.m_size = size;
    return picture;
}

SheetPicture SheetPicture::fromImage(const QImage &image)
{
    if (image.isNull())
        return {};
    SheetPicture picture;
    picture.m_data = encoded(image, "PNG");
    if (picture.m_data.isEmpty())
        return {};
    // JPEG holds no alpha, so images with transparency stay PNG.
    if (!image.hasAlphaChannel()) {
        // Photographs shrink to a fraction as JPEG; drawings and text keep PNG's sharp edges.
        const QByteArray jpeg = encoded(image, "JPEG", 90);
        // JPEG is kept only below half the PNG size: against a 300,000-byte PNG, a 120,000-byte
        // JPEG is kept and a 160,000-byte one is not.
        if (!jpeg.isEmpty() && jpeg.size() * 2 < picture.m_data.size()) {
            picture.m_data = jpeg;
            picture.m_format = Jpeg;
        }
    }
    picture.m_imageSize = image.size();
    picture.m_size = image.size();
    return picture;
}

void SheetPicture::setAnchor(int row, int column, QPoint offset)
{
    m_row = qMax(row, 0);
    m_column = qMax(column, 0);
    m_offset = QPoint(qMax(offset.x(), 0), qMax(offset.y(), 0));
}

void SheetPicture::setSize(const QSize &size)
{
    m_size = QSize(qMax(size.width(), 0), qMax(size.height(), 0));
}
