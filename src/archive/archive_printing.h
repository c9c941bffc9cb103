#pragma once

// 打印 of both staff archive windows: the staff list as a table, the archive of the current or of
// every listed staff member, the landscape and portrait work cards, and the designer on the
// three archive templates. Each window hands over its list and datasets; the eight commands
// work on those alone. A window makes one and hangs PrintMenu under its 打印 button:
//   Printing = new ArchivePrinting(this, StafferDBGridEh, {StafferADOQuery, ...});
//   PrintBtn->setMenu(Printing->PrintMenu);
// A current-staffer print suspends the list's controls while the list holds him alone, so a
// window whose scroll handler reopens queries can leave them as they are meanwhile.

#include <QObject>
#include <QString>

#include <functional>

class DataGrid;
class DataSet;
class GridPrinter;
class QAction;
class QMenu;
class QWidget;
class Report;

// The window's datasets the seven report links read, in the order they are bound.
struct ArchivePrintSources {
    DataSet *staff = nullptr;          // MyRMDBDataSet: the staff list as the window shows it
    DataSet *relations = nullptr;      // shgxRMDBDataSet: family and social relations
    DataSet *education = nullptr;      // jyjlRMDBDataSet
    DataSet *workHistory = nullptr;    // gzjlRMDBDataSet
    DataSet *examinations = nullptr;   // TJJLRMDBDataSet
    DataSet *training = nullptr;       // PXJLRMDBDataSet
    DataSet *pictures = nullptr;       // PhotoDBDataSet: standing on the current staff member's row
};

class ArchivePrinting : public QObject {
    Q_OBJECT

public:
    static const QString ArchiveTemplate;     // "StafferDA.rmf"
    static const QString LandscapeCard;       // "hxgzz.rmf"
    static const QString PortraitCard;        // "shgzz.rmf"

    // list: the window's staff grid, printed as it shows the rows.
    ArchivePrinting(QWidget *window, DataGrid *list, const ArchivePrintSources &sources);

    QMenu *PrintMenu = nullptr;   // the submenu of the window's 打印 button
    QAction *BrintListbtn = nullptr;
    QAction *PrintDaBtn = nullptr;
    QAction *PrintAllDaBtn = nullptr;
    QAction *PrintDisnButton = nullptr;
    QAction *PrintCardHXBtn = nullptr;
    QAction *DisnCardHXBtn = nullptr;
    QAction *PrintCardSXBtn = nullptr;
    QAction *DisnCardSXBtn = nullptr;
    GridPrinter *DAPrintDBGridEh = nullptr;

    void BrintListbtnClick();
    void PrintDaBtnClick() { printCurrent(ArchiveTemplate); }
    void PrintAllDaBtnClick();
    void PrintDisnButtonClick() { design(ArchiveTemplate); }
    void PrintCardHXBtnClick() { printCurrent(LandscapeCard); }
    void DisnCardHXBtnClick() { design(LandscapeCard); }
    void PrintCardSXBtnClick() { printCurrent(PortraitCard); }
    void DisnCardSXBtnClick() { design(PortraitCard); }

    // Asked before each of the eight commands: true while the window holds a value that must be
    // corrected first (told, its editor brought into view); the command then does nothing. A
    // print walks or narrows the list, which would take such a value from its editor.
    // pressWaits is asked when the 打印 button is pressed, and the menu does not open while a
    // value waits: the press taking the focus from the editor and the menu it opens are one
    // try, told once.
    void setCommandGuard(std::function<bool()> commandWaits, std::function<bool()> pressWaits)
    {
        m_waits = std::move(commandWaits);
        m_pressWaits = std::move(pressWaits);
    }
    // The button that opens PrintMenu.
    void watchMenuButton(QWidget *button);

    // How a loaded report is shown, a template designed and the list previewed: the modal
    // preview and designer; tests put their own in.
    static std::function<void(Report &, QWidget *)> &reportShower();
    static std::function<void(Report &, QWidget *)> &reportDesigner();
    static std::function<void(GridPrinter &, QWidget *)> &listPreviewer();

private:
    // Binds the seven links to the window's datasets, hands the custom attributes' captions to
    // the report and loads the template from the program's Reports folder.
    void prepare(const QString &templateName);
    void show();
    void printCurrent(const QString &templateName);
    void design(const QString &templateName);

    bool commandWaits() const { return m_waits && m_waits(); }

    QWidget *m_window;
    ArchivePrintSources m_sources;
    std::function<bool()> m_waits;
    std::function<bool()> m_pressWaits;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};
