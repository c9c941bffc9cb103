#pragma once

#include "data_field.h"
#include "data_filter.h"
#include "data_row.h"

#include <QHash>
#include <QObject>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <vector>

class Database;

// A batch-mode client cache: the whole result of one SELECT, held in memory, edited there, and
// written back on request in the caller's transaction.
//
// Rows. open() reads every row and releases the cursor at once, so the connection may close and
// reopen while the cache lives. Each row has a bookmark, a handle that stays valid across filter
// and sort changes until the dataset is closed.
//
// The view. What navigation, count() and the models see: the rows that pass the filter, in the
// order of the sort (stable; no sort: the order of loading, appended rows last, inserted rows
// where they were inserted). Text sorts with the Chinese (pinyin) collation; nulls come first
// when ascending. The rows of the view are chosen when the filter is set (and on open) and
// ordered when the sort is set; rows appended or edited afterwards keep their place until then,
// so a row never jumps away or vanishes while it is edited.
//
// Editing. append/insert/edit put the current row in an edit buffer; post() writes the buffer
// into the cache, cancel() drops it. Moving to another row, or changing filter or sort, posts
// first; should a handler of that post start another edit, the move or change throws DbError.
// Every change stays pending (inserted, modified, deleted) until a save is accepted.
//
// Saving, in two phases (SaveTransaction does the steps in the right order):
//     db.begin();  set.applyUpdates(db, "H_GZJL", {"Id"});  db.commit();  set.commitUpdates();
// and after a failure: db.rollback(); set.cancelApply();  — every change is then still pending.
//
// Events (signals): afterScroll on open (also when empty) and whenever the current row changes;
// newRecord when a new row is started (set defaults there); afterPost; fieldChanged when a value
// is set. beforePost is a handler that may refuse the post by throwing DbError.
//
// Errors are thrown as DbError. All of it runs on the GUI thread, except read(), which touches
// nothing of a dataset (see SideBySideReads).
class DataSet : public QObject {
    Q_OBJECT

public:
    enum class State { Inactive, Browse, Edit, Insert };
    enum class RowStatus { Unchanged, Inserted, Modified, Deleted };

    explicit DataSet(QObject *parent = nullptr);
    ~DataSet() override;

    // ---- Fields -------------------------------------------------------------------------
    // Data fields declared before the first open are persistent fields: the dataset then holds
    // exactly those columns of the result (a declared field missing from the result makes open()
    // fail), in their declared types. Without declared data fields every result column becomes
    // a field, typed by the schema's type hint or by the driver; its settings (label, size ...)
    // stay across reopening. Calculated and lookup fields may be added at any time.
    DataField &addField(const QString &name, QMetaType::Type type, int size = 0);
    DataField &addCalculatedField(const QString &name, QMetaType::Type type, CalcFunction calc);
    // Editing the lookup field finds the row of lookupDataSet whose result field equals the new
    // value and sets keyField to that row's key.
    DataField &addLookupField(const QString &name, const QString &keyField, DataSet *lookupDataSet,
                              const QString &lookupKeyField, const QString &lookupResultField);
    int fieldCount() const { return int(m_fields.size()); }
    DataField &field(int index) { return *m_fields.at(index); }
    const DataField &field(int index) const { return *m_fields.at(index); }
    DataField &field(const QString &name);                // throws DbError for an unknown name
    const DataField &field(const QString &name) const;
    DataField *findField(const QString &name);
    const DataField *findField(const QString &name) const;
    int fieldIndex(const QString &name) const;           // ignores case; -1 for an unknown name
    QStringList fieldNames() const;

    // ---- Opening ------------------------------------------------------------------------
    // Runs the SELECT with parameters bound by name (":DeptLvcode" or "DeptLvcode", ignoring
    // case; see Database::exec) and loads every row. The filter and the sort stay from before,
    // as far as they still apply to the new result: a sort term naming a field the result no
    // longer has is dropped (sortChanged() then tells the grids), and a filter expression naming
    // such a field is dropped whole, since a part of a condition could keep rows the whole would
    // not. Throws DbError; the dataset is then closed.
    void open(Database &db, const QString &sql, const QVariantMap &params = {});
    // open() in two steps, so that the reading may run on another thread, on a connection of
    // that thread: readPlan() (on the dataset's thread) takes what the reading needs to know of
    // the dataset, read() (any thread) runs the SELECT and reads every row, and open(Rows)
    // (on the dataset's thread) opens the dataset with them just as open() would have.
    struct ReadPlan {
        QString sql;
        QVariantMap params;
        // The data fields when they are declared (persistent), with their types; else empty.
        std::vector<std::pair<QString, QMetaType::Type>> fields;
    };
    class Rows {
    public:
        Rows() = default;
        Rows(Rows &&) noexcept = default;
        Rows &operator=(Rows &&) noexcept = default;
        Rows(const Rows &) = delete;
        Rows &operator=(const Rows &) = delete;
        int count() const { return int(m_values.size()); }

    private:
        friend class DataSet;
        QString m_sql;
        std::vector<std::pair<QString, QMetaType::Type>> m_planFields;
        QSqlRecord m_record;
        std::vector<int> m_columnOfSlot;
        std::vector<std::unique_ptr<QVariant[]>> m_values;
    };
    ReadPlan readPlan(const QString &sql, const QVariantMap &params = {}) const;
    // Throws DbError, e.g. for a declared field the result lacks; the dataset is not touched.
    static Rows read(Database &db, const ReadPlan &plan);
    // Throws DbError when the fields were changed since readPlan(); the dataset is then closed.
    void open(Rows &&rows);
    // An empty list with the declared data fields and no table behind it.
    void openInMemory();
    void close();   // drops the cache, pending changes included
    bool isOpen() const { return m_state != State::Inactive; }
    State state() const { return m_state; }
    // True once a value of the row being edited or inserted was set; what the new-record
    // handlers set as defaults does not count.
    bool isModified() const { return m_modified; }
    void setReadOnly(bool readOnly) { m_readOnly = readOnly; }
    bool isReadOnly() const { return m_readOnly; }

    // ---- Navigation over the view ---------------------------------------------------------
    int count() const { return int(m_view.size()); }
    bool isEmpty() const { return m_view.empty(); }
    void first();
    void last();
    void next();    // at the last row: stays, eof() becomes true
    void prior();   // at the first row: stays, bof() becomes true
    bool bof() const { return m_bof; }
    bool eof() const { return m_eof; }
    int recNo() const { return m_current + 1; }     // 1-based; 0 when the view is empty
    void setRecNo(int recNo);                        // out of range: no move
    int bookmark() const;                            // of the current row; -1 when there is none
    bool gotoBookmark(int bookmark);                 // false when that row is not in the view
    bool isBookmarkValid(int bookmark) const;        // the row exists (maybe hidden by the filter)
    int bookmarkAt(int viewRow) const { return m_view.at(viewRow); }
    // Moves to the first row of the view whose fields equal the values; false (no move) otherwise.
    bool locate(const QString &field, const QVariant &value);
    bool locate(const QStringList &fields, const QVariantList &values);

    // ---- Values -------------------------------------------------------------------------
    // The current row's value (the edit buffer while editing); null when there is no row.
    QVariant value(const QString &field) const;
    QVariant value(int fieldIndex) const;
    // The value of row `viewRow` (0-based) of the view, for models and reports.
    QVariant valueAt(int viewRow, int fieldIndex) const;
    // Any cached row by bookmark, hidden rows included.
    DataRow row(int bookmark) const;
    // The current row's value as loaded or last saved.
    QVariant oldValue(const QString &field) const;
    // Sets a field of the current row; only in the Edit or Insert state. The value is converted
    // to the field's type; too long a text, a read-only or calculated field throw DbError.
    void setValue(const QString &field, const QVariant &value);
    void setValue(int fieldIndex, const QVariant &value);
    // The result field of the first row (in load order, hidden rows included) whose key field
    // equals key; null when there is none. Indexed, so lookups of many rows stay cheap.
    QVariant lookup(const QString &keyField, const QVariant &key, const QString &resultField) const;

    // ---- The view -----------------------------------------------------------------------
    void setFilter(const DataFilter &filter);
    void setFilter(const QString &expression);   // throws DbError for a faulty text
    void clearFilter();
    DataFilter filter() const { return m_filter; }
    // "A ASC,B DESC": fields in order of precedence; ASC when no direction is given. Empty: load
    // order. sortChanged() follows.
    void setSort(const QString &sort);
    QString sort() const { return m_sortText; }

    // ---- Editing ------------------------------------------------------------------------
    void append();         // a new row at the end of the view
    void insert();         // a new row before the current one
    void edit();
    void post();           // no effect in the Browse state
    void cancel();
    void deleteRecord();   // in the Insert state the same as cancel()
    void setBeforePost(std::function<void(DataSet &)> handler) { m_beforePost = std::move(handler); }

    // Nested; while disabled, models are not told of each change but reset once at the end.
    // Events (afterScroll ...) still come; controlsEnabled() follows the last enableControls().
    void disableControls();
    void enableControls();
    bool controlsDisabled() const { return m_disableDepth > 0; }
    // Calculated fields that read other data (another dataset, the clock) are shown anew.
    void refreshCalculatedFields();

    // ---- Pending changes ----------------------------------------------------------------
    // Over the whole cache, whatever the filter: inserted, modified and deleted rows, and a row
    // being edited or inserted. A row inserted and then deleted leaves nothing pending, nor does
    // a row edited back to the values it was loaded with, nor a new row nothing was typed into
    // (its defaults do not count: leaving it drops it).
    bool hasPendingUpdates() const;
    int pendingCount() const;   // rows with a pending change
    RowStatus rowStatus(int bookmark) const;
    // Bookmarks of the rows with a pending change (inserted, modified, deleted), hidden rows
    // included, in cache order. A row being edited or inserted counts once it is posted.
    std::vector<int> pendingBookmarks() const;
    // A row's value as loaded or last saved, by bookmark (null for an inserted row).
    QVariant oldValueAt(int bookmark, const QString &field) const;
    // A column whose value follows another row (a staff member's department code follows his
    // department) takes what that row holds now, in every cached row: the row as loaded and
    // the row as edited each take follow() of their own value of keyField, where it is not
    // null. No change becomes pending by it, and a later save does not find the column changed
    // by someone else. Not while rows are being sent.
    void followColumn(const QString &field, const QString &keyField,
                      const std::function<QVariant(const QVariant &key)> &follow);

    // ---- Two-phase save -----------------------------------------------------------------
    // Sends every pending row to `table` inside the caller's open transaction, as bound
    // statements: deletes, then updates, then inserts. An insert returns generated values of
    // empty key fields and writes them into the row; an update sends the changed columns only,
    // WHERE the key and those columns' original values (NULL-safe), so a change by another
    // operator since loading makes it touch no row; a delete checks the key and every column of
    // the row as loaded (NULL-safe; pictures, i.e. blobs, are not compared). A statement that
    // touches no row is a conflict: the others are still sent, and then UpdateConflict names
    // every such row. Calculated and lookup fields, fields that are not
    // columns of the table, and columns that a join read from another table (by the driver's
    // table of origin, or else by the statement), are never sent. A number goes to a column
    // with a scale hint rounded as PostgreSQL rounds it. What the database stored (the rounded
    // numbers, the defaults of an insert) replaces the cached values at commitUpdates(), so
    // that both engines show the same. The cache keeps every change pending until
    // commitUpdates(); on any failure it is as before the call. Only in the Browse state.
    void applyUpdates(Database &db, const QString &table, const QStringList &keyFields);
    // After the caller's commit succeeded: the cache accepts what was sent (original := current,
    // deleted rows dropped, generated keys kept, the values the database stored taken in).
    // Throws while the transaction is still open.
    void commitUpdates();
    // After a rollback (also after an applyUpdates() that failed): every change stays pending,
    // generated keys are removed again.
    void cancelApply();
    // Between applyUpdates() and commitUpdates()/cancelApply(); the rows cannot be edited then.
    bool isApplying() const { return bool(m_apply); }
    // The stored version of some rows (bookmarks), after a save found them changed by another
    // operator: each is read again from `table` by its key as loaded and replaces the cached
    // row, whose own change is dropped; a row no longer stored leaves the cache. Columns the
    // result read from other tables keep their values. Every other pending change stays.
    // Only in the Browse state; throws DbError, the cache then as before.
    void takeStoredRows(Database &db, const QString &table, const QStringList &keyFields,
                        const QList<int> &bookmarks);

Q_SIGNALS:
    void afterScroll();
    void newRecord();
    void afterPost();
    void fieldChanged(const QString &field);
    void stateChanged();
    // The sort was set, or open() dropped terms of fields that are gone.
    void sortChanged();
    // Any change of cached values (datasets whose lookup fields read this one listen).
    void dataMutated();
    // The controls are enabled again (a walk with them disabled has ended).
    void controlsEnabled();

    // For models over the view (DataSetModel). Positions are 0-based view rows.
    void viewAboutToBeReset();
    void viewReset();
    void viewRowAboutToBeInserted(int viewRow);
    void viewRowInserted(int viewRow);
    void viewRowAboutToBeRemoved(int viewRow);
    void viewRowRemoved(int viewRow);
    void viewRowsChanged(int firstViewRow, int lastViewRow);

private:
    friend class DataRow;

    enum class RowState : quint8 { Unchanged, Modified, Inserted, Deleted, Dropped };
    struct Row {
        std::unique_ptr<QVariant[]> values;
        std::unique_ptr<QVariant[]> original;   // only for modified rows: the values as loaded or saved
        RowState status = RowState::Unchanged;
    };
    struct SortTerm {
        QString field;
        bool descending = false;
    };
    struct Apply;

    DataField &addFieldObject(std::unique_ptr<DataField> field);
    void rebuildFieldIndex();
    int requireFieldIndex(const QString &name) const;
    void setupFields(const QSqlRecord &record, const QString &sql, std::vector<int> &columnOfSlot);
    // The column of `table` each stored field is, by slot; empty for fields that are none.
    std::vector<QString> tableColumnOfSlot(Database &db, const QString &table) const;
    void openRows(Rows &&rows);
    void checkViewFields();
    void finishOpen();

    void forgetOriginalIfSame(Row &r) const;
    QVariant cellValue(int row, int fieldIndex, int recNo) const;
    const QVariant *rowValues(int row) const;
    int viewPosition(int row) const;
    int currentRow() const { return m_current >= 0 ? m_view[m_current] : -1; }

    std::vector<int> computeView() const;
    std::vector<int> filterRows() const;
    void sortRows(std::vector<int> &rows) const;
    void rebuildView(bool refilter);
    void moveTo(int viewRow);
    void checkBrowse();
    void requireLeft() const;   // throws DbError unless in the Browse state
    bool leaveNewRow();   // drops the current new row when nothing was typed into it
    void requireOpen() const;
    void requireWritable() const;
    void startNewRow(bool atEnd);
    void setValueUnchecked(int fieldIndex, const QVariant &value);
    bool bufferDiffers() const;
    void releaseRow(Row &r);
    void undoApply();
    void changed();

    void beginReset();
    void endReset();
    void notifyRowsChanged(int first, int last);
    void notifyRowChanged(int row);
    bool hasCalculatedFields() const;

    std::vector<std::unique_ptr<DataField>> m_fields;
    QHash<QString, int> m_fieldByName;   // lower-case name -> index
    int m_slotCount = 0;

    std::vector<Row> m_rows;        // indexed by bookmark; dropped rows stay as empty slots
    std::vector<int> m_order;       // live rows in their natural order
    std::vector<int> m_view;        // rows of the view, in view order
    mutable std::vector<int> m_viewPos;
    mutable bool m_viewPosValid = false;

    State m_state = State::Inactive;

    bool m_modified = false;
    bool m_readOnly = false;
    int m_current = -1;
    bool m_bof = true;
    bool m_eof = true;
    int m_editRow = -1;
    std::vector<QVariant> m_buffer;
    int m_returnBookmark = -1;   // the row to go back to when an insert is cancelled

    DataFilter m_filter;
    QString m_sortText;
    std::vector<SortTerm> m_sort;

    std::function<void(DataSet &)> m_beforePost;
    int m_disableDepth = 0;
    bool m_resetPending = false;

    quint64 m_version = 1;
    mutable quint64 m_lookupIndexVersion = 0;
    mutable QHash<int, QHash<QString, int>> m_lookupIndex;

    std::unique_ptr<Apply> m_apply;
    // The prepared statements of the last applyUpdates(). PostgreSQL cannot free them inside a
    // failed transaction, so they live until the caller's commit or rollback has ended it.
    QList<QSqlQuery> m_statements;
};
