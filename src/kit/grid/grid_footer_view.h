#pragma once

#include <QWidget>

class DataGrid;

// The footer row of a DataGrid: under each column its footer (text, count or sum), laid over the
// bottom of the grid's viewport and kept in line with the columns as they scroll; the frozen
// columns' footers stay in place.
class GridFooterView : public QWidget {
    Q_OBJECT

public:
    explicit GridFooterView(DataGrid *grid);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    DataGrid *m_grid;
};
