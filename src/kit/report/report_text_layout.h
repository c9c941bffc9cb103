#pragma once

#include <QFont>
#include <QList>
#include <QString>

// Breaks text into lines the way every output shows it. Lengths are tenths of a millimetre,
// measured on a reference device of 254 dots per inch, where one dot is 0.1 mm.
class ReportTextLayout {
public:
    // Space between a text object's edge and its text.
    static constexpr double PaddingX = 5;
    static constexpr double PaddingY = 2;

    struct Line {
        QString text;   // with the blanks where the line was broken, for joining it again
        double height = 0;
        bool wrapped = false;   // broken by the width: the next line goes on with its paragraph
    };

    // The lines of text in a column of the given width: paragraphs break at line breaks, and
    // with wrapping also where the width ends (at a word boundary, or anywhere in Chinese text).
    static QList<Line> layout(const QString &text, const QFont &font, double width, bool wrap);
    static double lineHeight(const QFont &font);
};
