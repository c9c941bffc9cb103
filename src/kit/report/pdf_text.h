#pragma once

#include <QByteArray>
#include <QFont>
#include <QString>

#include <functional>

class QPaintDevice;

// Text copied or searched in a PDF file the program writes reads as it was painted.
//
// Qt's PDF engine tells readers which characters a glyph stands for by reversing the font's
// character map, first character found winning. Two things go wrong with the CJK faces:
// glyphs that shaping substitutes (digits after Latin letters, ligatures) are reached by no
// character and read as nothing, and a glyph the font shares between an ideograph and its
// radical form (工 and ⼯, 户 and ⼾) or between a blank and a control character reads as the
// radical or the control. Painting with paperFont() keeps to the mapped glyphs; repairFile()
// then makes every shared glyph read as the character Chinese text holds.
class PdfText {
public:
    // The font for paper: Latin and Chinese text unshaped, each glyph the font's own glyph for
    // its character (the faces draw them alike).
    static QFont paperFont(QFont font);

    // Rewrites the character maps of a PDF file written by Qt. A file of another structure is
    // left as it is. False when the file cannot be read or written; the file is then as it was.
    // Best effort: a PDF that could not be repaired is still whole, and its writer reports it
    // written.
    static bool repairFile(const QString &path, QString *error = nullptr);
    // After painting on a device has ended: repairs the file when the device is a printer that
    // wrote a PDF file.
    static void repairPrinted(QPaintDevice *device);
    static QByteArray repaired(const QByteArray &pdf);

    // How repairFile puts the repaired bytes in place of the file (whole or not at all); tests
    // put in one that fails.
    using FileWriter = std::function<bool(const QString &path, const QByteArray &data, QString *error)>;
    static FileWriter &fileWriter();
};
