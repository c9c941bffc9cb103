#pragma once

#include <QByteArray>
#include <QPoint>
#include <QSize>

class QImage;

// A picture on a sheet: the bytes of a PNG or JPEG image, placed with its top-left corner in a
// cell (row and column from 0) plus an offset, and shown at a size; offsets and sizes are
// pixels at 96 dots per inch. An offset beyond its cell carries on into the cells to the right
// and below, so a picture may be placed by its distance from any cell above and left of it.
class SheetPicture {
public:
    enum Format : quint8 { Png, Jpeg };

    SheetPicture() = default;
    // PNG and JPEG bytes are kept as they are; any other image format QImage reads becomes
    // PNG. Bytes that hold no readable image give a null picture. The picture is shown at the
    // image's own pixel size until setSize.
    static SheetPicture fromData(const QByteArray &data);
    // PNG, or JPEG (quality 90) for a photograph, where that takes less than half the bytes.
    static SheetPicture fromImage(const QImage &image);

    bool isNull() const { return m_data.isEmpty(); }
    Format format() const { return m_format; }
    const QByteArray &data() const { return m_data; }
    // The pixel size of the image itself.
    QSize imageSize() const { return m_imageSize; }

    int row() const { return m_row; }
    int column() const { return m_column; }
    QPoint offset() const { return m_offset; }
    // Negative values are taken as 0.
    void setAnchor(int row, int column, QPoint offset = {});

    QSize size() const { return m_size; }
    void setSize(const QSize &size);

private:
    QByteArray m_data;
    QSize m_imageSize;
    QSize m_size;
    QPoint m_offset;
    int m_row = 0;
    int m_column = 0;
    Format m_format = Png;
};
