#pragma once

#include "sheet_picture.h"

#include <QByteArray>

#include <vector>

class Workbook;

// The pictures of a workbook as Excel 97-2003 stores them. Each image is stored once, however
// many pictures show it, in the blip store of the drawing group in the workbook globals
// (MSODRAWINGGROUP, continued in CONTINUE records past 8,224 bytes). A sheet with pictures has
// a drawing of picture-frame shapes (MSODRAWING records), each shape followed by its OBJ
// record and anchored by the two cells its corners lie in, which the sheet's column widths
// and row heights decide. Pictures move with their cells but keep their size.
class XlsDrawingWriter {
public:
    explicit XlsDrawingWriter(const Workbook &workbook);

    // The MSODRAWINGGROUP record and its CONTINUE records; empty when no sheet has a picture.
    QByteArray groupRecords() const;
    // The MSODRAWING and OBJ records of one sheet; empty when it has no picture.
    QByteArray sheetRecords(int sheet) const;

private:
    struct Blip {
        QByteArray uid;   // MD4 of the image's bytes
        QByteArray data;
        SheetPicture::Format format;
        quint32 references;
    };
    struct Drawing {
        quint32 id = 0;              // 1, 2, … over the sheets with pictures; 0: none
        quint32 firstCluster = 0;    // the drawing's shape ids start at firstCluster × 1024
        std::vector<quint32> blips;  // each picture's blip, counted from 1
    };

    const Workbook &m_workbook;
    std::vector<Blip> m_blips;
    std::vector<Drawing> m_drawings;   // one per sheet
    quint32 m_drawingCount = 0;
    quint32 m_clusters = 0;
};
