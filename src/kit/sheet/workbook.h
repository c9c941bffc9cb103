#pragma once

#include "sheet.h"

#include <QFlags>
#include <QList>
#include <QStringList>

// A workbook: its sheets in tab order, the active sheet (the one shown when it is opened) and
// its date system, which the writer keeps.
class Workbook {
public:
    int sheetCount() const { return int(m_sheets.size()); }
    Sheet &sheet(int index) { return m_sheets[index]; }
    const Sheet &sheet(int index) const { return m_sheets.at(index); }
    void addSheet(const Sheet &sheet) { m_sheets.append(sheet); }
    void addSheet(Sheet &&sheet) { m_sheets.append(std::move(sheet)); }

    // Index of the active sheet; 0 when the workbook has no sheets.
    int activeSheet() const { return m_activeSheet; }
    // An index outside the sheets is ignored.
    void setActiveSheet(int index);

    bool dateMode1904() const { return m_dateMode1904; }
    void setDateMode1904(bool on) { m_dateMode1904 = on; }

    // What a file held that the reader did not take in and the writer cannot write back:
    // writing the workbook over its file would lose it.
    enum Loss {
        Formulas = 0x1,       // only each formula's last result was read
        OtherSheets = 0x2,    // chart, macro or dialog sheets; a sheet's hidden state
        Formatting = 0x4,     // fonts, alignment, borders, fills, merged cells, rich text, outlines
        OtherContent = 0x8,   // names, comments, links, validation, embedded charts, drawn shapes
        Protection = 0x10,    // a protected sheet or workbook structure
        FrozenPanes = 0x20,   // frozen or split panes
        PageSetup = 0x40,     // orientation, scale, fit to page, margins, centring, page breaks, print titles
        HeadersFooters = 0x80,
        TextBoxes = 0x100,
    };
    Q_DECLARE_FLAGS(Losses, Loss)
    Losses losses() const { return m_losses; }
    // What the losses are, in words for the clerk ("公式", "格式", …), in the order above.
    static QStringList lossNames(Losses losses);
    void addLosses(Losses losses) { m_losses |= losses; }

private:
    QList<Sheet> m_sheets;
    int m_activeSheet = 0;
    bool m_dateMode1904 = false;
    Losses m_losses;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(Workbook::Losses)
