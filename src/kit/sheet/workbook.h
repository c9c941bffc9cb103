#pragma once

#include "sheet.h"

#include <QList>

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

private:
    QList<Sheet> m_sheets;
    int m_activeSheet = 0;
    bool m_dateMode1904 = false;
};
