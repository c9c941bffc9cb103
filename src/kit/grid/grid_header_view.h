#pragma once

#include <QHash>
#include <QHeaderView>
#include <QLineEdit>
#include <QPointer>

class DataGrid;

// The title row(s) of a DataGrid, and its filter row under them. Sections are the model's
// columns; what each shows (caption, colour, sort marker, two-level caption) comes from the
// grid's columns. The frozen part of a grid has a header of its own that serves the frozen
// columns; the main header leaves their filter cells to it.
class GridHeaderView : public QHeaderView {
    Q_OBJECT

public:
    GridHeaderView(DataGrid *grid, bool frozenPart, QWidget *parent);

    int titleHeight() const;
    int filterRowHeight() const;
    QSize sizeHint() const override;

    // Titles or the filter row were switched on or off: sizes and editors anew.
    void titlesChanged();
    // Shows, hides and places the filter cells over their sections.
    void updateFilterEditors();
    // The grid's filter texts changed: the cells show them.
    void filterTextsChanged();
    // The filter cell of a model column; nullptr when it has none.
    QLineEdit *filterEditor(int modelColumn) const { return m_editors.value(modelColumn); }

Q_SIGNALS:
    // A click on the title of a section (not on its filter cell), with the keys held.
    void titleClicked(int modelColumn, Qt::KeyboardModifiers modifiers);

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void drawTitle(QPainter *painter, const QRect &rect, int logicalIndex, const QString &text,
                   Qt::Alignment alignment, const QColor &color, int marker) const;
    QRect upperSpan(int section, const QRect &rect) const;
    bool servesFilterCell(int logicalIndex) const;
    QLineEdit *editorFor(int logicalIndex);

    DataGrid *m_grid;
    bool m_frozenPart;
    QHash<int, QPointer<QLineEdit>> m_editors;
    Qt::KeyboardModifiers m_releaseModifiers;
};
