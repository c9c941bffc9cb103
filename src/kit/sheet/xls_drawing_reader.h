#pragma once

#include "sheet_picture.h"

#include <QByteArray>
#include <QList>

class Sheet;

// Reads back the pictures of an Excel 97-2003 workbook: the PNG and JPEG images of the drawing
// group's blip store, placed by the picture shapes of a sheet's drawing. Other images
// (metafiles, bitmaps), shapes inside groups and shapes without an image are passed over. The
// drawing data is checked as it is read; a damaged drawing gives what could be read of it,
// never an error, since the cells are what a workbook is read for.
class XlsDrawingReader {
public:
    // The images of the blip store in the drawing group's data (MSODRAWINGGROUP records and
    // their CONTINUE records joined), by position; a null picture where an image is not read.
    static QList<SheetPicture> images(const QByteArray &group);

    // Adds the pictures that a sheet's drawing (its MSODRAWING records joined) places, each
    // anchored at the cell of its top-left corner and sized by the sheet's column widths and
    // row heights, which must be read already.
    static void addPictures(Sheet &sheet, const QByteArray &drawing, const QList<SheetPicture> &images);
};
