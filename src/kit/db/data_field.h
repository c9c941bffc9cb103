#pragma once

#include <QMetaType>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <functional>

class DataSet;
class DataRow;

enum class FieldKind {
    Data,         // a column of the result (or of an in-memory list)
    Calculated,   // computed on demand from the row
    Lookup        // the result field of the row of another dataset whose key equals this row's key field
};

// Computes a calculated field for one row; the row also tells its position in the view.
using CalcFunction = std::function<QVariant(const DataRow &row)>;

// One field of a DataSet: what the grids, editors and dialogs know of a column. Setters return
// the field so that a window can configure it in one statement:
//     staff.field(QStringLiteral("Code")).setLabel(QStringLiteral("职员编号")).setSize(20);
class DataField {
public:
    DataField(const QString &name, FieldKind kind, QMetaType::Type type);
    ~DataField();
    DataField(const DataField &) = delete;
    DataField &operator=(const DataField &) = delete;

    QString name() const { return m_name; }
    FieldKind kind() const { return m_kind; }
    bool isData() const { return m_kind == FieldKind::Data; }
    bool isCalculated() const { return m_kind == FieldKind::Calculated; }
    bool isLookup() const { return m_kind == FieldKind::Lookup; }
    // The type values are kept in; UnknownType keeps whatever the driver delivers.
    QMetaType::Type type() const { return m_type; }
    bool isBlob() const { return m_type == QMetaType::QByteArray; }

    QString label() const { return m_label; }
    DataField &setLabel(const QString &label);
    // The label, or the name when there is no label: what titles and dialogs show.
    QString displayName() const { return m_label.isEmpty() ? m_name : m_label; }
    // How the messages of refused values name the field: the label, else the caption the schema
    // gives its column (captionHint), else the name. Never a column name where a caption exists.
    QString caption() const;

    // Longest text the field accepts, in characters; 0 means no limit. Enforced when a value is
    // set, because SQLite itself does not enforce column sizes.
    int size() const { return m_size; }
    DataField &setSize(int characters);

    bool isReadOnly() const { return m_readOnly; }
    DataField &setReadOnly(bool readOnly);
    bool isVisible() const { return m_visible; }
    DataField &setVisible(bool visible);

    // Lookup fields: this row's `keyField` is matched against `lookupKeyField` of the rows of
    // `lookupDataSet`; the field shows that row's `lookupResultField`.
    QString keyField() const { return m_keyField; }
    DataSet *lookupDataSet() const { return m_lookupDataSet; }
    QString lookupKeyField() const { return m_lookupKeyField; }
    QString lookupResultField() const { return m_lookupResultField; }

    const CalcFunction &calcFunction() const { return m_calc; }

private:
    friend class DataSet;

    QString m_name;
    FieldKind m_kind;
    QMetaType::Type m_type;
    QString m_label;
    int m_size = 0;
    bool m_readOnly = false;
    bool m_visible = true;
    QString m_keyField;
    QPointer<DataSet> m_lookupDataSet;
    QString m_lookupKeyField;
    QString m_lookupResultField;
    CalcFunction m_calc;
    int m_slot = -1;           // index in a row's stored values (data fields only)
    bool m_declared = false;   // declared by the window before opening (persistent field)
    // Where the result column came from, so that a save writes only its table's own columns:
    // the table (empty: computed, or not known), and the column's name in the result before a
    // second column of that name became Name_1.
    QString m_originTable;
    QString m_originColumn;
};
