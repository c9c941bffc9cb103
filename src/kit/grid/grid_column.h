#pragma once

#include <QColor>
#include <QString>
#include <QStringList>

class DataField;
class DataGrid;

// The sort marker a column title shows (drawn as a small triangle beside the caption).
enum class GridSortMarker { None, Down, Up };

// How a cell of the column is edited.
enum class GridEditor {
    Text,          // a line edit (the default; dates get Date)
    PickList,      // a fixed drop-down list: only its items can be chosen
    SuggestList,   // an editable drop-down list: its items are offered, any text is accepted
    CheckBox,      // a 0/1 integer shown as a check box, ticked = 1
    Date,          // a nullable date in the user's short date format, with a calendar
    Lookup,        // a lookup field: a drop-down of the lookup rows showing the list fields
    Button         // a line edit with an ellipsis button (DataGrid::editButtonClick)
};

// What the footer cell under the column shows, recomputed whenever the rows or the filter change.
enum class GridFooterKind { None, Text, Count, Sum };

// One column of a DataGrid: which field it shows and how. Columns are owned by their grid and
// live as long as it (or until DataGrid::clearColumns). The setters return the column, so that a
// window sets one up in a statement:
//     grid->addColumn(QStringLiteral("Code"), QStringLiteral("职员编号"), 112).setFooter(GridFooterKind::Count);
class GridColumn {
public:
    GridColumn(const GridColumn &) = delete;
    GridColumn &operator=(const GridColumn &) = delete;

    DataGrid *grid() const { return m_grid; }
    // Position of the column in its grid (0-based, hidden columns counted).
    int index() const;

    QString fieldName() const { return m_fieldName; }
    GridColumn &setFieldName(const QString &fieldName);
    // The bound field of the grid's dataset; nullptr when there is no such field (the column
    // then shows nothing).
    DataField *field() const;
    // The field's column in the grid's model; -1 when the field is unknown.
    int modelColumn() const;

    // Until a caption is set, the field's display name (label, or name).
    QString caption() const;
    GridColumn &setCaption(const QString &caption);
    // Caption parts for two-level titles ("upper|lower"); without '|' the upper part is the whole
    // caption and the lower part is empty.
    QString upperCaption() const;
    QString lowerCaption() const;
    // How a message names the column's field: its title as the operator reads it (the lower part
    // of a two-level title, no sort marker), or the field's caption when the column has none.
    QString messageCaption() const;

    int width() const { return m_width; }   // pixels on screen
    GridColumn &setWidth(int pixels);
    Qt::Alignment alignment() const { return m_alignment; }
    GridColumn &setAlignment(Qt::Alignment alignment);
    Qt::Alignment titleAlignment() const { return m_titleAlignment; }
    GridColumn &setTitleAlignment(Qt::Alignment alignment);
    bool isVisible() const { return m_visible; }
    GridColumn &setVisible(bool visible);
    bool isReadOnly() const { return m_readOnly; }
    GridColumn &setReadOnly(bool readOnly);

    // A free integer the windows keep per column (the title sort keeps its state here).
    int tag() const { return m_tag; }
    GridColumn &setTag(int tag);
    // Invalid: the palette's text colour.
    QColor titleColor() const { return m_titleColor; }
    GridColumn &setTitleColor(const QColor &color);
    GridSortMarker sortMarker() const { return m_sortMarker; }
    GridColumn &setSortMarker(GridSortMarker marker);
    // Only a click on the title of a title-button column is reported (DataGrid::titleBtnClick).
    bool isTitleButton() const { return m_titleButton; }
    GridColumn &setTitleButton(bool on);

    GridEditor editor() const { return m_editor; }
    QStringList items() const { return m_items; }        // PickList, SuggestList
    QStringList listFields() const { return m_items; }   // Lookup: fields of the lookup rows shown
    GridColumn &setTextEditor();
    GridColumn &setPickList(const QStringList &items);
    GridColumn &setSuggestList(const QStringList &items);
    GridColumn &setCheckBox();
    GridColumn &setDateEditor();
    // For a lookup field: the drop-down shows these fields of the lookup rows (e.g. LvCode, Name);
    // choosing a row sets the key field of the edited row to that row's key.
    GridColumn &setLookupList(const QStringList &listFields);
    GridColumn &setButtonEdit();

    GridFooterKind footerKind() const { return m_footerKind; }
    QString footerText() const { return m_footerText; }
    Qt::Alignment footerAlignment() const { return m_footerAlignment; }
    GridColumn &setFooter(GridFooterKind kind, const QString &text = {},
                          Qt::Alignment alignment = Qt::AlignRight | Qt::AlignVCenter);

    // The field the title-click sorts order the rows by: a data field by its own name, a lookup
    // field by its displayed value (its own name). Empty when the column cannot be sorted: no
    // field, a calculated or a binary field.
    QString sortFieldName() const;

private:
    friend class DataGrid;
    GridColumn(DataGrid *grid, const QString &fieldName);
    GridColumn &changed(bool layout);
    void setEditorKind(GridEditor editor, const QStringList &items);

    DataGrid *m_grid;
    QString m_fieldName;
    QString m_caption;
    bool m_captionSet = false;
    int m_width = 80;
    Qt::Alignment m_alignment = Qt::AlignLeft | Qt::AlignVCenter;
    Qt::Alignment m_titleAlignment = Qt::AlignCenter;
    bool m_visible = true;
    bool m_readOnly = false;
    int m_tag = 0;
    QColor m_titleColor;
    GridSortMarker m_sortMarker = GridSortMarker::None;
    bool m_titleButton = true;
    GridEditor m_editor = GridEditor::Text;
    QStringList m_items;
    GridFooterKind m_footerKind = GridFooterKind::None;
    QString m_footerText;
    Qt::Alignment m_footerAlignment = Qt::AlignRight | Qt::AlignVCenter;
};
