#pragma once

// 职员构成分析: how the staff of one state divide over the values of one of sixteen attributes,
// as a value/count table and a pie chart.

#include <QWidget>

class DataGrid;
class DataSet;
class GridPrinter;
class QAction;
class QChart;
class QChartView;
class QComboBox;
class QPieSeries;
class QToolBar;

class TZYGCFXForm : public QWidget {
    Q_OBJECT

public:
    explicit TZYGCFXForm(QWidget *parent = nullptr);

    QToolBar *ToolBar = nullptr;
    QComboBox *zyztComboBox = nullptr;   // the staff state, from the list only
    DataSet *XMADOQuery = nullptr;       // the analysis items (read-only: their names choose the statement)
    DataSet *FXJGADOQuery = nullptr;     // the result: name, sl
    DataGrid *GZZTDBGridEh = nullptr;    // the items
    DataGrid *zygcjgDBGridEh = nullptr;  // the result
    GridPrinter *GZBPrintDBGridEh = nullptr;
    QChartView *DBChart1 = nullptr;
    QPieSeries *Series1 = nullptr;
    QAction *refrenshbtn = nullptr;
    QAction *ToExcelBtn = nullptr;
    QAction *PrintBtn = nullptr;
    QAction *CloseBtn = nullptr;

    // False while the window is being made: moving in the item list then runs nothing.
    bool Ready = false;

    void refrenshbtnClick();
    void ToExcelBtnClick();
    void PrintBtnClick();
    void CloseBtnClick();
    void XMADOQueryAfterScroll();

    // The analysis of the current item for the chosen state. A statement the database refuses
    // is reported; the result and the chart are then empty.
    void RunAnalysis();

private:
    void FormCreate();
    void buildToolBar();
    QWidget *buildLeftPanel();
    void buildChart();
    // The slices follow the result rows.
    void rebuildChart();
};
