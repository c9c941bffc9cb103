/*
 * Caches the rows of a query, or rows added in memory, and serves them through a current row, a
 * view and an edit buffer. Each row keeps a fixed index in m_rows, its bookmark. m_order lists the
 * live rows in load order, m_view the filtered and sorted ones, and m_current is a position in
 * m_view. edit(), append() and insert() work in m_buffer, post() stores it and marks the row
 * pending, and cancel() drops it. applyUpdates() sends pending rows inside an open transaction;
 * commitUpdates() after that commit marks them saved, cancelApply() takes back what the send
 * wrote. Every change bumps m_version and is told to models by resets or row signals.
 */
#include "data_set.h"

#include "cell_values.h"
#include "database.h"
#include "filter_expression.h"
#include "select_origins.h"
#include "type_hints.h"
#include "update_conflict.h"

#include <QCollator>
#include <QCollatorSortKey>
#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>

#include <algorithm>
#include <numeric>
#include <string_view>
#include <unordered_map>

// State of one save from applyUpdates() until commitUpdates() or cancelApply(); m_apply being set
// is what blocks edits and a second save meanwhile.
struct DataSet::Apply {
    // A key slot that was null in an inserted row and took the value RETURNING gave; `previous` is
    // put back by undoApply().
    struct GeneratedKey {
        int row;
        int slot;
        QVariant previous;
    };
    // The connection whose transaction serial commitUpdates() checks against `transaction`.
    Database *db = nullptr;
    quint64 transaction = 0;             // the transaction the rows were sent in
    std::vector<int> rows;               // rows whose pending change was sent (or had nothing for the table)
    std::vector<GeneratedKey> keys;      // generated values written into rows, to take back on cancel
    // A value for one slot of one row that commitUpdates() writes into the cache once the
    // transaction has committed.
    struct Stored {
        int row;
        int slot;
        QVariant value;
    };
    std::vector<Stored> readBack;        // values the database stored otherwise than the cache holds them
};

namespace {

// The slots of the key fields among the table's columns (by slot).
std::vector<int> keySlotsOf(const std::vector<QString> &columnOfSlot, const QStringList &keyFields, const QString &table)
{
    // Each key name is matched case-insensitively against the table column of each slot; slots
    // whose field is no column of the table hold an empty name and never match. The result follows
    // the order of keyFields. Example: keyFields ["ID"] with columnOfSlot ["", "id", "Name"] gives
    // [1]; an unknown key name throws.
    std::vector<int> keySlots;
    for (const QString &k : keyFields) {
        const auto it = std::find_if(columnOfSlot.begin(), columnOfSlot.end(),
                                     [&k](const QString &c) { return c.compare(k, Qt::CaseInsensitive) == 0; });
        if (it == columnOfSlot.end())
            throw DbError(QStringLiteral("主键字段“%1”不是表%2的列").arg(k, table));
        keySlots.push_back(int(it - columnOfSlot.begin()));
    }
    return keySlots;
}

QCollator &chineseCollator()
{
    // One collator, created on first use, serves the sorts of every dataset.
    static QCollator collator(QLocale(QLocale::Chinese, QLocale::China));
    return collator;
}

// The first result column with that name, ignoring case, or -1.
int resultColumn(const QSqlRecord &record, const QString &name)
{
    for (int i = 0; i < record.count(); ++i)
        if (record.fieldName(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// The schema's type of a result column where it knows one, else the driver's.
QMetaType::Type resultColumnType(const QSqlRecord &record, int column)
{
    // typeHint is asked by the column's table and name as the driver reports them; UnknownType
    // there means the schema knows nothing of it.
    const QSqlField f = record.field(column);
    const QMetaType::Type hint = typeHint(f.tableName(), f.name());
    return hint != QMetaType::UnknownType ? hint : QMetaType::Type(f.metaType().id());
}

} // namespace

DataSet::DataSet(QObject *parent)
    : QObject(parent)
{
}

DataSet::~DataSet() = default;

// ---- Fields -------------------------------------------------------------------------------

DataField &DataSet::addField(const QString &name, QMetaType::Type type, int size)
{
    // The slots of cached rows are laid out when the set opens, so a data field cannot join later;
    // calculated and lookup fields hold no slot and may.
    if (isOpen())
        throw DbError(QStringLiteral("数据集已打开，不能再增加数据字段“%1”").arg(name));
    auto f = std::make_unique<DataField>(name, FieldKind::Data, type);
    f->setSize(size);
    // A declared data field switches setupFields() to persistent mode, where the declared fields
    // are looked up in the result instead of being built from it.
    f->m_declared = true;
    return addFieldObject(std::move(f));
}

DataField &DataSet::addCalculatedField(const QString &name, QMetaType::Type type, CalcFunction calc)
{
    auto f = std::make_unique<DataField>(name, FieldKind::Calculated, type);
    f->m_calc = std::move(calc);
    // Calculated fields are read-only; setValue() refuses them even before it checks the flag.
    f->m_readOnly = true;
    f->m_declared = true;
    return addFieldObject(std::move(f));
}

DataField &DataSet::addLookupField(const QString &name, const QString &keyField, DataSet *lookupDataSet,
                                   const QString &lookupKeyField, const QString &lookupResultField)
{
    // Without a source the field could never show a value, so it is refused at once.
    if (!lookupDataSet)
        throw DbError(QStringLiteral("查找字段“%1”没有数据来源").arg(name));
    auto f = std::make_unique<DataField>(name, FieldKind::Lookup, QMetaType::UnknownType);
    f->m_keyField = keyField;
    f->m_lookupDataSet = lookupDataSet;
    f->m_lookupKeyField = lookupKeyField;
    f->m_lookupResultField = lookupResultField;
    f->m_declared = true;
    DataField &added = addFieldObject(std::move(f));
    // Any change in the source set repaints this set's rows, since their lookup values may have
    // changed; two lookup fields on one source connect only once.
    connect(lookupDataSet, &DataSet::dataMutated, this, &DataSet::refreshCalculatedFields, Qt::UniqueConnection);
    return added;
}

DataField &DataSet::addFieldObject(std::unique_ptr<DataField> field)
{
    // Names are unique ignoring case, because the name index is keyed on lower-case names.
    if (fieldIndex(field->name()) >= 0)
        throw DbError(QStringLiteral("字段“%1”重复").arg(field->name()));
    // Models show one column per field.
    beginReset();
    m_fields.push_back(std::move(field));
    // The index must be rebuilt after every change of m_fields, since it maps names to positions
    // in that vector.
    rebuildFieldIndex();
    endReset();
    return *m_fields.back();
}

void DataSet::rebuildFieldIndex()
{
    // Maps each lower-cased name to its position in m_fields, so fieldIndex("CODE") and
    // fieldIndex("code") agree.
    m_fieldByName.clear();
    for (int i = 0; i < int(m_fields.size()); ++i)
        m_fieldByName.insert(m_fields[i]->name().toLower(), i);
}

int DataSet::fieldIndex(const QString &name) const
{
    // -1 for an unknown name; requireFieldIndex() turns that into a DbError.
    return m_fieldByName.value(name.toLower(), -1);
}

// Used wherever a wrong name is a caller's error rather than a question.
int DataSet::requireFieldIndex(const QString &name) const
{
    const int i = fieldIndex(name);
    if (i < 0)
        throw DbError(QStringLiteral("没有字段“%1”").arg(name));
    return i;
}

DataField &DataSet::field(const QString &name)
{
    return *m_fields[requireFieldIndex(name)];
}

const DataField &DataSet::field(const QString &name) const
{
    return *m_fields[requireFieldIndex(name)];
}

DataField *DataSet::findField(const QString &name)
{
    const int i = fieldIndex(name);
    return i < 0 ? nullptr : m_fields[i].get();
}

const DataField *DataSet::findField(const QString &name) const
{
    const int i = fieldIndex(name);
    return i < 0 ? nullptr : m_fields[i].get();
}

QStringList DataSet::fieldNames() const
{
    QStringList out;
    for (const auto &f : m_fields)
        out << f->name();
    return out;
}

// ---- Opening ------------------------------------------------------------------------------

void DataSet::setupFields(const QSqlRecord &record, const QString &sql, std::vector<int> &columnOfSlot)
{
    // The table of each column: SQLite reports it (none for a computed column); QPSQL reports
    // none in forward-only mode, so there the statement tells what it can.
    QStringList origins;
    // One entry per result column, empty where the driver names no table.
    for (int i = 0; i < record.count(); ++i)
        origins << record.field(i).tableName();
    // SelectColumnOrigins is asked only when the driver named no table for any column; a result
    // where SQLite named some keeps what it reported.
    if (std::all_of(origins.cbegin(), origins.cend(), [](const QString &t) { return t.isEmpty(); }))
        origins = SelectColumnOrigins(sql, record.count());
    // Records the table and the column's name as the record gives it, which is the name before any
    // _1 suffix is added below. tableColumnOfSlot() later uses both to decide what a save may
    // write.
    const auto setOrigin = [&](DataField &f, int column) {
        f.m_originTable = origins.at(column);
        f.m_originColumn = record.fieldName(column);
    };
    const auto columnOf = [&record](const QString &name) { return resultColumn(record, name); };
    const auto typeOf = [&record](int column) { return resultColumnType(record, column); };

    // A single declared data field is enough to make the whole set persistent.
    const bool persistent = std::any_of(m_fields.begin(), m_fields.end(),
                                        [](const auto &f) { return f->isData() && f->m_declared; });
    columnOfSlot.clear();
    // Persistent mode: every data field must find its result column by name, and its slot follows
    // the order of the data fields in m_fields. A declared type is kept; UnknownType takes the
    // result's type.
    if (persistent) {
        for (auto &f : m_fields) {
            if (!f->isData())
                continue;
            const int column = columnOf(f->name());
            if (column < 0)
                throw DbError(QStringLiteral("查询结果中没有字段“%1”").arg(f->name()));
            if (f->m_type == QMetaType::UnknownType)
                f->m_type = typeOf(column);
            setOrigin(*f, column);
            f->m_slot = int(columnOfSlot.size());
            columnOfSlot.push_back(column);
        }
    } else {
        // Dynamic mode: data fields from the previous open are reused when a column of the same
        // name comes back, keeping their label, size and flags. Those that do not come back are
        // destroyed when `previous` goes out of scope. Calculated and lookup fields follow the
        // data fields.
        std::vector<std::unique_ptr<DataField>> previous;
        std::vector<std::unique_ptr<DataField>> others;
        for (auto &f : m_fields)
            (f->isData() ? previous : others).push_back(std::move(f));
        std::vector<std::unique_ptr<DataField>> fields;
        QSet<QString> taken;
        // Names of calculated and lookup fields are taken first, so a result column with such a
        // name gets a suffix instead of clashing.
        for (const auto &f : others)
            taken.insert(f->name().toLower());
        for (int column = 0; column < record.count(); ++column) {
            // Example: three result columns named Code become Code, Code_1 and Code_2. Each suffix
            // is tried from 1 upward until the lower-cased name is free.
            QString name = record.fieldName(column);
            // Two result columns of one name (a.Code, b.Code): the second is Code_1.
            for (int n = 1; taken.contains(name.toLower()); ++n)
                name = record.fieldName(column) + QStringLiteral("_%1").arg(n);
            taken.insert(name.toLower());
            std::unique_ptr<DataField> f;
            // Matches on the name after any suffix, so Code_1 reuses the previous Code_1.
            for (auto &old : previous) {
                if (old && old->name().compare(name, Qt::CaseInsensitive) == 0) {
                    f = std::move(old);
                    break;
                }
            }
            // A new text field takes its size from the driver's column length, else from the
            // schema's sizeHint. Other types get no size.
            if (!f) {
                f = std::make_unique<DataField>(name, FieldKind::Data, QMetaType::UnknownType);
                const QSqlField source = record.field(column);
                const int length = source.length() > 0 ? source.length() : sizeHint(source.tableName(), source.name());
                if (length > 0 && typeOf(column) == QMetaType::QString)
                    f->m_size = length;
            }
            // The type always comes from the result, also for reused fields, because the same name
            // may now hold another kind of column.
            f->m_type = typeOf(column);
            setOrigin(*f, column);
            f->m_slot = int(columnOfSlot.size());
            columnOfSlot.push_back(column);
            fields.push_back(std::move(f));
        }
        for (auto &f : others)
            fields.push_back(std::move(f));
        m_fields = std::move(fields);
        rebuildFieldIndex();
    }
    // Every row read for this layout must hold exactly m_slotCount values.
    m_slotCount = int(columnOfSlot.size());
}

void DataSet::open(Database &db, const QString &sql, const QVariantMap &params)
{
    // The guard also runs when opening throws, so a sort that checkViewFields() cut down is told
    // either way.
    const QString sortBefore = m_sortText;
    const auto tellSort = qScopeGuard([&] {
        if (m_sortText != sortBefore)
            Q_EMIT sortChanged();
    });
    // The set is closed before reading, so a failing query leaves it closed; openRows() closes
    // again, which is then a no-op.
    close();
    openRows(read(db, readPlan(sql, params)));
}

void DataSet::open(Rows &&rows)
{
    const QString sortBefore = m_sortText;
    const auto tellSort = qScopeGuard([&] {
        if (m_sortText != sortBefore)
            Q_EMIT sortChanged();
    });
    openRows(std::move(rows));
}

// In dynamic mode plan.fields stays empty; in persistent mode it lists the data fields in m_fields
// order, the same order setupFields() gives their slots.
DataSet::ReadPlan DataSet::readPlan(const QString &sql, const QVariantMap &params) const
{
    ReadPlan plan{sql, params, {}};
    // Same persistence test as setupFields(), so the plan and the later layout agree.
    const bool persistent = std::any_of(m_fields.begin(), m_fields.end(),
                                        [](const auto &f) { return f->isData() && f->m_declared; });
    if (persistent)
        for (const auto &f : m_fields)
            if (f->isData())
                plan.fields.emplace_back(f->name(), f->m_type);
    return plan;
}

// Reads the result into a Rows value. openRows() later checks it against the set's fields and
// takes it over.
DataSet::Rows DataSet::read(Database &db, const ReadPlan &plan)
{
    // Touches nothing but the connection and the plan: it may run on any thread.
    Rows out;
    out.m_sql = plan.sql;
    out.m_planFields = plan.fields;
    QSqlQuery q = db.exec(plan.sql, plan.params);
    out.m_record = q.record();
    const QSqlRecord &record = out.m_record;
    // The slots as setupFields() lays them out, each with the type its values are kept in.
    std::vector<QMetaType::Type> types;
    // Persistent plan: one slot per planned field, placed at the result column of its name.
    if (!plan.fields.empty()) {
        for (const auto &[name, type] : plan.fields) {
            const int column = resultColumn(record, name);
            if (column < 0)
                throw DbError(QStringLiteral("查询结果中没有字段“%1”").arg(name));
            out.m_columnOfSlot.push_back(column);
            // The type the slot's values are kept in, chosen as setupFields() chooses the field's
            // type.
            types.push_back(type != QMetaType::UnknownType ? type : resultColumnType(record, column));
        }
    } else {
        for (int column = 0; column < record.count(); ++column) {
            out.m_columnOfSlot.push_back(column);
            types.push_back(resultColumnType(record, column));
        }
    }
    // Only columns whose engine keeps values in another form need a look at each value.
    const int n = int(types.size());
    // Only date, date-time and boolean slots pass through loadedCell(); every other value is
    // stored as the driver delivered it.
    std::vector<QMetaType::Type> convert(n, QMetaType::UnknownType);
    bool anyConvert = false;
    for (int s = 0; s < n; ++s) {
        if (types[s] == QMetaType::QDate || types[s] == QMetaType::QDateTime || types[s] == QMetaType::Bool) {
            convert[s] = types[s];
            anyConvert = true;
        }
    }
    const std::vector<int> &columnOfSlot = out.m_columnOfSlot;
    // Each row gets an array of exactly n values, one per slot.
    while (q.next()) {
        std::unique_ptr<QVariant[]> values(new QVariant[n]);
        for (int s = 0; s < n; ++s) {
            QVariant v = q.value(columnOfSlot[s]);
            // A null, typed or not, is left as the default-constructed invalid QVariant, which
            // keeps nulls in the cache always invalid.
            if (v.isNull())
                continue;
            values[s] = anyConvert && convert[s] != QMetaType::UnknownType ? loadedCell(v, convert[s]) : std::move(v);
        }
        out.m_values.push_back(std::move(values));
    }
    // Releases the result set once every row has been read.
    q.finish();
    return out;
}

// Takes over rows from read(). Whatever fails leaves the set closed with no rows, and the models
// get the reset they were promised.
void DataSet::openRows(Rows &&rows)
{
    close();
    beginReset();
    try {
        // read() may have run on another thread; if data fields were declared or retyped since its
        // plan was made, its rows no longer fit.
        if (rows.m_planFields != readPlan(rows.m_sql).fields)
            throw DbError(QStringLiteral("数据集的字段在读取时改变了"));
        std::vector<int> columnOfSlot;
        setupFields(rows.m_record, rows.m_sql, columnOfSlot);
        // The slots read() filled must be the ones setupFields() just laid out, column for column.
        if (columnOfSlot != rows.m_columnOfSlot)
            throw DbError(QStringLiteral("数据集的字段在读取时改变了"));
        checkViewFields();   // the filter and sort kept from before must fit the fields
        m_rows.reserve(rows.m_values.size());
        // The value arrays are moved into Row entries, not copied; a row's bookmark is its index
        // in m_rows.
        for (auto &values : rows.m_values) {
            Row r;
            r.values = std::move(values);
            m_rows.push_back(std::move(r));
        }
        rows.m_values.clear();
    } catch (...) {
        m_rows.clear();
        endReset();
        throw;
    }
    finishOpen();
}

// An empty set whose rows come only from append() and insert(). Slots number the data fields in
// declaration order.
void DataSet::openInMemory()
{
    close();
    int slot = 0;
    for (auto &f : m_fields)
        if (f->isData())
            f->m_slot = slot++;
    // A set without data fields could hold no values.
    if (slot == 0)
        throw DbError(QStringLiteral("内存数据集没有声明字段"));
    m_slotCount = slot;
    checkViewFields();
    beginReset();
    finishOpen();
}

// Clears a filter that names any missing field and drops the sort terms whose field is gone. A
// sort on a binary field throws.
void DataSet::checkViewFields()
{
    // The summary windows reopen with other columns: what names a field that is gone no longer
    // applies (see open()).
    if (const FilterExpression *e = m_filter.expression()) {
        const QStringList names = e->fieldNames();
        if (std::any_of(names.begin(), names.end(), [this](const QString &name) { return fieldIndex(name) < 0; }))
            m_filter = DataFilter();
    }
    QStringList keptTexts;
    std::vector<SortTerm> kept;
    // The sort text is split again as setSort() split it; each non-blank part produced one term,
    // so `term` walks m_sort in step.
    const QStringList texts = m_sortText.split(QLatin1Char(','));
    int term = 0;
    for (const QString &text : texts) {
        if (text.simplified().isEmpty())
            continue;
        // Example: "Code, Gone DESC" with no field Gone leaves m_sort [Code] and m_sortText
        // "Code".
        const SortTerm &t = m_sort.at(term++);
        if (fieldIndex(t.field) < 0)
            continue;
        if (field(t.field).isBlob())
            throw DbError(QStringLiteral("不能按二进制字段“%1”排序").arg(t.field));
        kept.push_back(t);
        keptTexts << text.simplified();
    }
    // The text is rewritten only when a term was dropped, so an untouched sort keeps its original
    // spelling.
    if (kept.size() != m_sort.size()) {
        m_sort = std::move(kept);
        m_sortText = keptTexts.join(QLatin1Char(','));
    }
}

// Makes every loaded row live in load order, computes the view and moves to its first row.
void DataSet::finishOpen()
{
    // m_order starts as 0, 1, 2, …: load order is bookmark order.
    m_order.resize(m_rows.size());
    std::iota(m_order.begin(), m_order.end(), 0);
    // A new version discards the lookup indices built before.
    ++m_version;
    try {
        m_view = computeView();   // a filter predicate may throw
    } catch (...) {
        m_rows.clear();
        m_order.clear();
        endReset();
        throw;
    }
    // Browse is set only after the view exists, so a failure leaves the set Inactive.
    m_state = State::Browse;
    m_viewPosValid = false;
    m_current = m_view.empty() ? -1 : 0;
    // bof is true even when there are rows, as after first().
    m_bof = true;
    m_eof = m_view.empty();
    endReset();
    Q_EMIT stateChanged();
    Q_EMIT dataMutated();
    Q_EMIT afterScroll();
}

// Drops the rows, the view, the edit and any save still pending, then becomes Inactive. Field
// definitions, filter and sort stay for the next open.
void DataSet::close()
{
    if (!isOpen())
        return;
    beginReset();
    m_rows.clear();
    m_order.clear();
    m_view.clear();
    m_viewPos.clear();
    m_viewPosValid = false;
    m_buffer.clear();
    m_editRow = -1;
    m_current = -1;
    m_bof = m_eof = true;
    m_state = State::Inactive;
    // A save not yet committed is forgotten without undoApply(), since the rows it would touch are
    // gone.
    m_apply.reset();
    m_statements.clear();
    m_lookupIndex.clear();
    // Bumping the version empties the lookup index on the next lookup().
    ++m_version;
    endReset();
    Q_EMIT stateChanged();
    Q_EMIT dataMutated();
}

// ---- Navigation ---------------------------------------------------------------------------

void DataSet::requireOpen() const
{
    // Almost every operation calls this first; an Inactive set throws rather than reading empty
    // state.
    if (!isOpen())
        throw DbError(QStringLiteral("数据集没有打开"));
}

// Writing also needs a set not marked read-only and no save in progress, because applyUpdates()
// holds rows and generated keys until commit or cancel.
void DataSet::requireWritable() const
{
    requireOpen();
    if (m_readOnly)
        throw DbError(QStringLiteral("数据集是只读的"));
    // m_apply is set from applyUpdates() until commitUpdates() or cancelApply().
    if (m_apply)
        throw DbError(QStringLiteral("正在保存，暂时不能修改数据"));
}

// Run before every move or view change: an untouched new row is dropped, any other edit is posted,
// and a post that fails by throwing keeps the set where it is.
void DataSet::checkBrowse()
{
    // Leaving a new row that holds nothing but its defaults drops it, rather than storing an
    // empty record; any other edit is posted.
    if (m_state == State::Insert && !m_modified)
        cancel();
    else if (m_state == State::Edit || m_state == State::Insert)
        post();
    // Throws when a handler of those signals began a new edit.
    requireLeft();
}

void DataSet::requireLeft() const
{
    // A handler of the events of that post or cancel (a grid writing its editor back) may have
    // started another edit: moving on or changing the view now would leave the edited row
    // outside the view, where nothing could reach it again.
    if (m_state != State::Browse)
        throw DbError(QStringLiteral("有记录正在编辑，请先提交或取消"));
}

// afterScroll is emitted only when the row's bookmark changes, not for a mere change of position.
void DataSet::moveTo(int viewRow)
{
    const int before = currentRow();
    m_current = viewRow;
    // currentRow() is compared before and after, so the same row at a shifted position stays
    // silent.
    if (currentRow() != before)
        Q_EMIT afterScroll();
}

// With an empty view the position becomes -1 and both bof and eof are set.
void DataSet::first()
{
    requireOpen();
    checkBrowse();
    m_bof = true;
    m_eof = m_view.empty();
    moveTo(m_view.empty() ? -1 : 0);
}

void DataSet::last()
{
    requireOpen();
    checkBrowse();
    m_eof = true;
    m_bof = m_view.empty();
    // count() - 1 is -1 for an empty view.
    moveTo(count() - 1);
}

// Returns true when it dropped an untouched new row. The caller then positions from where that row
// stood, because cancel() has moved the current row back to the one before the insert.
bool DataSet::leaveNewRow()
{
    if (m_state != State::Insert || m_modified)
        return false;
    cancel();
    requireLeft();
    return true;
}

void DataSet::next()
{
    requireOpen();
    const int from = m_current;
    // Example: view A, New, B with New at position 1. After the drop B stands at 1 and becomes
    // current; had New been last, the last row becomes current with eof set.
    if (leaveNewRow()) {
        // The dropped row's follower now stands where it stood.
        if (from < count()) {
            // Moving onto the follower is the step next() was asked for; it is not treated as
            // reaching the end.
            m_bof = m_eof = false;
            moveTo(from);
        } else {
            m_eof = true;
            m_bof = m_view.empty();
            moveTo(count() - 1);
        }
        return;
    }
    checkBrowse();
    if (m_current + 1 < count()) {
        m_bof = m_eof = false;
        moveTo(m_current + 1);
    } else {
        m_eof = true;
        m_bof = m_view.empty();
    }
}

void DataSet::prior()
{
    requireOpen();
    const int from = m_current;
    if (leaveNewRow()) {
        // The rows before the dropped one did not move.
        if (from > 0) {
            // The row before the dropped one is still at from - 1.
            m_bof = m_eof = false;
            moveTo(from - 1);
        } else {
            m_bof = true;
            m_eof = m_view.empty();
            moveTo(m_view.empty() ? -1 : 0);
        }
        return;
    }
    checkBrowse();
    if (m_current > 0) {
        m_bof = m_eof = false;
        moveTo(m_current - 1);
    } else {
        m_bof = true;
        m_eof = m_view.empty();
    }
}

// recNo is 1-based. Out-of-range numbers and the current row's own number are ignored.
void DataSet::setRecNo(int recNo)
{
    requireOpen();
    // Positions 1..count() only; recNo 0, a negative number or count() + 1 moves nothing.
    if (recNo < 1 || recNo > count() || recNo == m_current + 1)
        return;
    // By row, not by position: leaving a new row may drop it and move the rows after it.
    const int target = m_view[recNo - 1];
    checkBrowse();
    const int pos = viewPosition(target);
    // The row may have left the view meanwhile; then nothing moves.
    if (pos < 0)
        return;
    m_bof = m_eof = false;
    moveTo(pos);
}

int DataSet::bookmark() const
{
    return currentRow();
}

// Deleted rows still hold their values for the save but are not reachable, so they count as
// invalid here.
bool DataSet::isBookmarkValid(int bookmark) const
{
    // Bookmarks of dropped rows stay allocated in m_rows and are never reused, so an old bookmark
    // cannot name a different row.
    return bookmark >= 0 && bookmark < int(m_rows.size()) && m_rows[bookmark].status != RowState::Dropped
           && m_rows[bookmark].status != RowState::Deleted;
}

bool DataSet::gotoBookmark(int bookmark)
{
    requireOpen();
    if (!isBookmarkValid(bookmark))
        return false;
    checkBrowse();
    const int pos = viewPosition(bookmark);
    if (pos < 0)
        return false;
    m_bof = m_eof = false;
    moveTo(pos);
    return true;
}

bool DataSet::locate(const QString &field, const QVariant &value)
{
    return locate(QStringList{field}, QVariantList{value});
}

// Searches the view from its first position for the first row whose fields all equal the given
// values. The match becomes current.
bool DataSet::locate(const QStringList &fields, const QVariantList &values)
{
    requireOpen();
    // Fields and values are paired by position.
    if (fields.size() != values.size())
        throw DbError(QStringLiteral("查找的字段与值个数不一致"));
    std::vector<int> idx;
    QVariantList wanted;
    for (int i = 0; i < fields.size(); ++i) {
        const int fi = requireFieldIndex(fields.at(i));
        idx.push_back(fi);
        QVariant v = values.at(i);
        // A data field's value is converted to the field's type first, so the text "12" finds the
        // integer 12. Values for calculated and lookup fields are compared as given.
        if (m_fields[fi]->isData()) {
            try {
                v = convertCell(v, m_fields[fi]->type(), m_fields[fi]->name());
            } catch (const DbError &) {
                return false;   // a value the field cannot hold matches no row
            }
        }
        wanted << v;
    }
    // Posting or dropping the edit comes after the values were checked, so a value that matches no
    // row leaves the edit open.
    checkBrowse();
    // sameCellValue makes a null match only a null and compares numbers by value. The position + 1
    // goes to calculated fields as their row number.
    for (int pos = 0; pos < count(); ++pos) {
        bool all = true;
        for (size_t i = 0; i < idx.size() && all; ++i)
            all = sameCellValue(cellValue(m_view[pos], idx[i], pos + 1), wanted.at(int(i)));
        if (all) {
            m_bof = m_eof = false;
            moveTo(pos);
            return true;
        }
    }
    return false;
}

// Inverse of m_view, rebuilt on demand after any change that cleared m_viewPosValid: for each
// bookmark, its view position or -1. Example: m_view [3, 0] gives position 0 for bookmark 3, 1 for
// bookmark 0 and -1 for every other.
int DataSet::viewPosition(int row) const
{
    // The cache is mutable state behind a const method, so every change of m_view must clear
    // m_viewPosValid.
    if (!m_viewPosValid) {
        m_viewPos.assign(m_rows.size(), -1);
        for (int i = 0; i < int(m_view.size()); ++i)
            m_viewPos[m_view[i]] = i;
        m_viewPosValid = true;
    }
    // -1 also for bookmarks outside m_rows.
    return row >= 0 && row < int(m_viewPos.size()) ? m_viewPos[row] : -1;
}

// ---- Values -------------------------------------------------------------------------------

const QVariant *DataSet::rowValues(int row) const
{
    // The edited row reads from the buffer, so grids, calculated fields and filters see typed
    // values before the post.
    if (row == m_editRow)
        return m_buffer.data();
    // A dropped row's array is null here; cellValue() then returns null.
    return m_rows[row].values.get();
}

// Compares every slot of the current values with the loaded ones. Only when all are equal does the
// original go, making the row Unchanged.
void DataSet::forgetOriginalIfSame(Row &r) const
{
    // A row edited back to what was loaded has nothing pending any more.
    if (r.status != RowState::Modified)
        return;
    for (int s = 0; s < m_slotCount; ++s)
        if (!sameCellValue(r.original[s], r.values[s]))
            return;
    r.original.reset();
    r.status = RowState::Unchanged;
}

// Reads data fields from the row's stored values or the edit buffer. Calculated fields are
// computed from the row, lookup fields go through the source set's lookup(). recNo is handed to
// calculated functions as the row number.
QVariant DataSet::cellValue(int row, int fieldIndex, int recNo) const
{
    // An unknown bookmark gives null, also for calculated fields.
    if (row < 0 || row >= int(m_rows.size()))
        return QVariant();
    const DataField &f = *m_fields.at(fieldIndex);
    switch (f.kind()) {
    case FieldKind::Data: {
        const QVariant *values = rowValues(row);
        return values ? values[f.m_slot] : QVariant();
    }
    case FieldKind::Calculated:
        return f.m_calc ? f.m_calc(DataRow(*this, row, recNo)) : QVariant();
    // The key is this row's value of the key field, read through cellValue(), so that key may
    // itself be a calculated field.
    case FieldKind::Lookup: {
        const DataSet *source = f.m_lookupDataSet;
        if (!source)
            return QVariant();
        const QVariant key = cellValue(row, requireFieldIndex(f.m_keyField), recNo);
        if (cellIsNull(key))
            return QVariant();
        // A missing or closed source gives null through lookup().
        return source->lookup(f.m_lookupKeyField, key, f.m_lookupResultField);
    }
    }
    return QVariant();
}

QVariant DataSet::value(const QString &field) const
{
    const int fi = requireFieldIndex(field);
    return m_current < 0 ? QVariant() : cellValue(currentRow(), fi, m_current + 1);
}

QVariant DataSet::value(int fieldIndex) const
{
    return m_current < 0 ? QVariant() : cellValue(currentRow(), fieldIndex, m_current + 1);
}

QVariant DataSet::valueAt(int viewRow, int fieldIndex) const
{
    if (viewRow < 0 || viewRow >= count())
        return QVariant();
    return cellValue(m_view[viewRow], fieldIndex, viewRow + 1);
}

DataRow DataSet::row(int bookmark) const
{
    // Deleted rows are still addressable here, for example by a save's conflict handling; their
    // recNo becomes 0 because viewPosition() gives -1.
    if (bookmark < 0 || bookmark >= int(m_rows.size()) || m_rows[bookmark].status == RowState::Dropped)
        throw DbError(QStringLiteral("书签无效"));
    return DataRow(*this, bookmark, viewPosition(bookmark) + 1);
}

// The value as loaded from the database: the original for a modified row, the stored values for an
// unchanged one. A new row has none.
QVariant DataSet::oldValue(const QString &field) const
{
    const DataField &f = *m_fields[requireFieldIndex(field)];
    const int row = currentRow();
    // Calculated and lookup fields have no old value.
    if (row < 0 || !f.isData())
        return QVariant();
    const Row &r = m_rows[row];
    if (r.status == RowState::Inserted)
        return QVariant();
    // During an edit the buffer is separate, so a row not yet posted as modified gives its stored
    // value.
    return r.original ? r.original[f.m_slot] : r.values[f.m_slot];
}

// Finds the first live row, in load order, whose keyField equals key and returns its resultField.
// The view's filter plays no part. An index per key field is built on first use and kept until
// m_version changes.
QVariant DataSet::lookup(const QString &keyField, const QVariant &key, const QString &resultField) const
{
    if (!isOpen() || cellIsNull(key))
        return QVariant();
    const int keyIndex = requireFieldIndex(keyField);
    const int resultIndex = requireFieldIndex(resultField);
    // Any change of rows or values bumps m_version, so a stale index is never used.
    if (m_lookupIndexVersion != m_version) {
        m_lookupIndex.clear();
        m_lookupIndexVersion = m_version;
    }
    auto it = m_lookupIndex.find(keyIndex);
    if (it == m_lookupIndex.end()) {
        QHash<QString, int> index;
        index.reserve(qsizetype(m_order.size()));
        // m_order holds only live rows, so deleted and dropped rows are never found.
        for (const int row : m_order) {
            const QString k = cellKeyText(cellValue(row, keyIndex, 0));
            // With duplicate keys the first row in load order wins; rows whose key text is empty
            // are left out.
            if (!k.isEmpty() && !index.contains(k))
                index.insert(k, row);
        }
        it = m_lookupIndex.insert(keyIndex, index);
    }
    // cellKeyText makes equal values of different types meet, such as 1 and 1.0.
    const int row = it->value(cellKeyText(key), -1);
    return row < 0 ? QVariant() : cellValue(row, resultIndex, 0);
}

void DataSet::setValue(const QString &field, const QVariant &value)
{
    setValue(requireFieldIndex(field), value);
}

// Checks the value in this order: edit state, calculated field, read-only field, lookup,
// conversion to the field's type, then size. Only a value that passes every check reaches the
// buffer.
void DataSet::setValue(int fieldIndex, const QVariant &value)
{
    requireOpen();
    if (m_state != State::Edit && m_state != State::Insert)
        throw DbError(QStringLiteral("数据集不在编辑状态"));
    const DataField &f = *m_fields.at(fieldIndex);
    if (f.isCalculated())
        throw DbError(QStringLiteral("计算字段“%1”不能修改").arg(f.caption()));
    if (f.isReadOnly())
        throw DbError(QStringLiteral("字段“%1”是只读的").arg(f.caption()));
    // A lookup field stores nothing itself: setting it sets this row's key field to the key of the
    // source row showing the chosen value.
    if (f.isLookup()) {
        const int keyIndex = requireFieldIndex(f.keyField());
        // Null or empty text clears the key field.
        if (cellIsNull(value) || (value.typeId() == QMetaType::QString && value.toString().isEmpty())) {
            setValue(keyIndex, QVariant());
            return;
        }
        const DataSet *source = f.lookupDataSet();
        if (!source || !source->isOpen())
            throw DbError(QStringLiteral("查找字段“%1”的数据来源没有打开").arg(f.caption()));
        // The row whose shown value is the chosen one gives the key.
        const int resultIndex = source->requireFieldIndex(f.lookupResultField());
        const int sourceKey = source->requireFieldIndex(f.lookupKeyField());
        // The first source row in load order whose result value equals the chosen one decides.
        // Setting the key goes through setValue(), so the key field's own checks apply.
        for (const int row : source->m_order) {
            if (sameCellValue(source->cellValue(row, resultIndex, 0), value)) {
                setValue(keyIndex, source->cellValue(row, sourceKey, 0));
                return;
            }
        }
        // No source row shows the value, so it is refused.
        throw DbError(QStringLiteral("“%1”不是“%2”的可选值").arg(cellText(value), f.caption()));
    }
    QVariant converted;
    try {
        // The conversion error is thrown again with the field's name and caption.
        converted = convertCell(value, f.type(), f.name());
    } catch (const DbError &e) {
        throw e.namingField(f.name(), f.caption());
    }
    // Only text is limited by size.
    if (f.size() > 0 && converted.typeId() == QMetaType::QString) {
        const QString s = converted.toString();
        // s.size() counts UTF-16 units, never fewer than characters, so the exact count is needed
        // only when it exceeds the limit. Example: size 2 and "𠀀a" is 3 units but 2 characters, so
        // the value is accepted.
        if (s.size() > f.size() && characterCount(s) > f.size())
            throw DbError::fieldRefusal(f.name(), f.caption(), QStringLiteral("字段“%1”最多") + QString::number(f.size()) + QStringLiteral("个字符"));
    }
    setValueUnchecked(fieldIndex, converted);
}

// Writes an already checked value into the buffer slot of a data field. Requires Edit or Insert
// state, and marks the row as typed into.
void DataSet::setValueUnchecked(int fieldIndex, const QVariant &value)
{
    const DataField &f = *m_fields[fieldIndex];
    m_buffer[f.m_slot] = value;
    // m_modified keeps a new row alive when the operator moves on, and it is what checkBrowse()
    // and pendingCount() test.
    m_modified = true;
    ++m_version;
    notifyRowChanged(m_editRow);
    Q_EMIT fieldChanged(f.name());
    Q_EMIT dataMutated();
}

// ---- The view -----------------------------------------------------------------------------

void DataSet::setFilter(const DataFilter &filter)
{
    // The filter is stored even while closed and applied at the next open, where checkViewFields()
    // may clear it.
    const DataFilter previous = m_filter;
    m_filter = filter;
    // Nothing else happens while the set is closed.
    if (!isOpen())
        return;
    try {
        rebuildView(true);
    } catch (...) {
        // A filter that fails to apply, by a missing field or a throwing predicate, is taken back.
        m_filter = previous;
        throw;
    }
}

void DataSet::setFilter(const QString &expression)
{
    setFilter(DataFilter(expression));
}

void DataSet::clearFilter()
{
    setFilter(DataFilter());
}

// Parses "Field [ASC|DESC]" terms separated by commas, e.g. "Name desc, Code" gives Name
// descending, then Code ascending. Blank parts are skipped; more words or another direction throws
// before anything changes.
void DataSet::setSort(const QString &sort)
{
    std::vector<SortTerm> terms;
    // Field names are not checked here; sortRows() does that through requireFieldIndex().
    for (const QString &part : sort.split(QLatin1Char(','))) {
        const QStringList words = part.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (words.isEmpty())
            continue;
        SortTerm term;
        term.field = words.at(0);
        if (words.size() > 2
            || (words.size() == 2 && words.at(1).compare(QLatin1String("ASC"), Qt::CaseInsensitive) != 0
                && words.at(1).compare(QLatin1String("DESC"), Qt::CaseInsensitive) != 0))
            throw DbError(QStringLiteral("排序条件有误：%1").arg(sort));
        term.descending = words.size() == 2 && words.at(1).compare(QLatin1String("DESC"), Qt::CaseInsensitive) == 0;
        terms.push_back(term);
    }
    // Keeps the old terms and text to put back when the new sort fails.
    const auto previous = std::move(m_sort);
    const QString previousText = m_sortText;
    m_sort = std::move(terms);
    // The text is kept as given; checkViewFields() later splits it again in step with m_sort.
    m_sortText = sort;
    // A closed set stores the sort for its next open.
    if (isOpen()) {
        try {
            rebuildView(false);
        } catch (...) {
            m_sort = previous;
            m_sortText = previousText;
            throw;
        }
    }
    // Emitted after every successful call, even when the text did not change.
    Q_EMIT sortChanged();
}

// The view as a fresh open builds it: the filtered rows in load order, then sorted.
std::vector<int> DataSet::computeView() const
{
    std::vector<int> view = filterRows();
    if (!m_sort.empty())
        sortRows(view);
    return view;
}

// Returns the bookmarks, in load order, of the rows the filter lets through.
std::vector<int> DataSet::filterRows() const
{
    std::vector<int> view;
    // No filter: every live row.
    if (m_filter.isEmpty()) {
        view = m_order;
    } else if (const FilterExpression *e = m_filter.expression()) {
        // Field indices are resolved once per call; a missing field throws before any row is
        // evaluated.
        std::vector<int> idx;
        for (const QString &name : e->fieldNames())
            idx.push_back(requireFieldIndex(name));
        // The row the getter reads, set before each matches() call.
        int row = -1;
        // Stored values are read in place; computed ones land in a scratch slot.
        std::vector<QVariant> scratch(idx.size());
        // p is the position of the field in the expression's fieldNames(). A data field's value is
        // read in place from the row or the buffer.
        const FilterExpression::ValueGetter get = [&](int p) -> const QVariant & {
            const DataField &f = *m_fields[idx[p]];
            // Stored values need no normalising, as in the cache a null is always invalid.
            if (f.isData())
                return rowValues(row)[f.m_slot];
            // Calculated and lookup values may be typed nulls, so they are turned into invalid
            // QVariants before the expression sees them.
            scratch[p] = cellValue(row, idx[p], 0);
            if (cellIsNull(scratch[p]))
                scratch[p] = QVariant();
            return scratch[p];
        };
        view.reserve(m_order.size());
        for (const int r : m_order) {
            row = r;
            if (e->matches(get))
                view.push_back(r);
        }
    } else {
        // A predicate row carries recNo 0, since the position is not known until the view exists.
        for (const int r : m_order)
            if (m_filter.predicate()(DataRow(*this, r, 0)))
                view.push_back(r);
    }
    return view;
}

// Orders the given bookmarks by the sort terms, keeping equal rows in their incoming order. Nulls
// come first, then numbers, then dates and date-times, then texts in the Chinese collation; a
// descending term reverses all of that, nulls included.
void DataSet::sortRows(std::vector<int> &rows) const
{
    // One key per row and term, computed once; texts are replaced by their rank in the Chinese
    // collation, so that the stable sort itself compares numbers only. Each distinct text gets
    // its collation key once (QHash of QString is slow here; std::hash of the UTF-16 is not).
    struct Key {
        // For dates: milliseconds counted from the Julian day; for texts: an index into `texts`,
        // later its collation rank.
        qint64 ord = 0;
        double num = 0;
        quint8 rank = 0;   // 0 null, 1 number, 2 date, 3 text
    };
    // n rows, one Key per row for each term.
    const size_t n = rows.size();
    std::vector<std::vector<Key>> keys(m_sort.size());
    QCollator &collator = chineseCollator();
    for (size_t t = 0; t < m_sort.size(); ++t) {
        // An unknown sort field throws here, and setSort() then restores the previous sort.
        const int fi = requireFieldIndex(m_sort[t].field);
        const DataField &field = *m_fields[fi];
        if (field.isBlob())
            throw DbError(QStringLiteral("不能按二进制字段“%1”排序").arg(field.name()));
        std::vector<Key> &k = keys[t];
        k.resize(n);
        std::vector<QString> texts;                          // distinct texts
        std::unordered_map<std::u16string_view, qint64> textIndex;
        std::vector<QVariant> computed;                      // values of calculated and lookup fields
        // Values of fields without a slot are computed once per row into `computed`, which is not
        // resized afterwards.
        if (!field.isData())
            computed.resize(n);
        for (size_t i = 0; i < n; ++i) {
            if (!field.isData()) {
                computed[i] = cellValue(rows[i], fi, 0);
                // Computed values that are not null, text, number, date or date-time are sorted as
                // their text.
                if (cellIsNull(computed[i]))
                    computed[i] = QVariant();
                else if (computed[i].typeId() != QMetaType::QString && !cellIsNumeric(computed[i])
                         && computed[i].typeId() != QMetaType::QDate && computed[i].typeId() != QMetaType::QDateTime)
                    computed[i] = cellText(computed[i]);
            }
            // In the cache a null is always an invalid QVariant.
            const QVariant &v = field.isData() ? rowValues(rows[i])[field.m_slot] : computed[i];
            Key &key = k[i];
            const void *data = v.constData();
            // The type is read once and the value used in place, without converting each one.
            switch (v.typeId()) {
            case QMetaType::UnknownType:
                break;
            case QMetaType::LongLong:
                key.rank = 1;
                key.num = double(*static_cast<const qlonglong *>(data));
                break;
            case QMetaType::Int:
                key.rank = 1;
                key.num = *static_cast<const int *>(data);
                break;
            case QMetaType::Double:
                key.rank = 1;
                key.num = *static_cast<const double *>(data);
                break;
            // A date alone counts as its midnight, so it equals a date-time at 00:00:00 of that
            // day.
            case QMetaType::QDate:
                key.rank = 2;
                // 86400000 is the number of milliseconds in a day.
                key.ord = static_cast<const QDate *>(data)->toJulianDay() * 86400000;
                break;
            case QMetaType::QDateTime: {
                const QDateTime &dt = *static_cast<const QDateTime *>(data);
                key.rank = 2;
                // Example: 2020-01-01 08:00 lies 28800000 above 2020-01-01.
                key.ord = dt.date().toJulianDay() * 86400000 + dt.time().msecsSinceStartOfDay();
                break;
            }
            case QMetaType::QString: {
                // The view points into the cached (or computed) text, which outlives the sort.
                const QString &text = *static_cast<const QString *>(data);
                const std::u16string_view view(reinterpret_cast<const char16_t *>(text.constData()), size_t(text.size()));
                // Each distinct text is stored once; equal texts share the index of the first one.
                const auto [it, added] = textIndex.try_emplace(view, qint64(texts.size()));
                if (added)
                    texts.push_back(text);
                key.rank = 3;
                key.ord = it->second;
                break;
            }
            default:
                // For example a boolean from the cache sorts as 0 or 1.
                key.rank = 1;   // other numeric types (texts, dates and nulls are handled above)
                key.num = v.toDouble();
            }
        }
        // Example: texts "b", "a", "b" get indices 0, 1, 0; the distinct texts sort as a, b, so
        // index 1 gets rank 0 and index 0 rank 1, and the keys become 1, 0, 1.
        if (!texts.empty()) {
            std::vector<QCollatorSortKey> sortKeys;
            sortKeys.reserve(texts.size());
            for (const QString &text : texts)
                sortKeys.push_back(collator.sortKey(text));
            std::vector<qint64> order(texts.size());
            std::iota(order.begin(), order.end(), 0);
            // Collation keys are built once per distinct text and then only compared.
            std::sort(order.begin(), order.end(), [&](qint64 a, qint64 b) { return sortKeys[a].compare(sortKeys[b]) < 0; });
            std::vector<qint64> rankOf(texts.size());
            qint64 rank = 0;
            // Texts the collation holds equal share one rank, and the stable sort then keeps their
            // incoming order.
            for (size_t i = 0; i < order.size(); ++i) {
                if (i > 0 && sortKeys[order[i - 1]].compare(sortKeys[order[i]]) != 0)
                    ++rank;
                rankOf[order[i]] = rank;
            }
            // Only text keys hold an index; the ord of number and date keys is left alone.
            for (Key &key : k)
                if (key.rank == 3)
                    key.ord = rankOf[key.ord];
        }
    }
    // Sorting positions rather than bookmarks lets the comparison read keys[t][a] directly.
    std::vector<int> idx(n);
    std::iota(idx.begin(), idx.end(), 0);
    // Terms are compared in order; the first that differs decides.
    std::stable_sort(idx.begin(), idx.end(), [&](int a, int b) {
        for (size_t t = 0; t < m_sort.size(); ++t) {
            const Key &x = keys[t][a];
            const Key &y = keys[t][b];
            int c = 0;
            // Different ranks order by rank alone: null, number, date, text.
            if (x.rank != y.rank)
                c = x.rank < y.rank ? -1 : 1;
            else if (x.rank == 1)
                c = x.num < y.num ? -1 : (y.num < x.num ? 1 : 0);
            else
                c = x.ord < y.ord ? -1 : (y.ord < x.ord ? 1 : 0);
            // A descending term reverses the comparison.
            if (c != 0)
                return m_sort[t].descending ? c > 0 : c < 0;
        }
        return false;
    });
    // Rebuilds the bookmark list in the sorted order.
    std::vector<int> sorted(n);
    for (size_t i = 0; i < n; ++i)
        sorted[i] = rows[idx[i]];
    rows = std::move(sorted);
}

// Rebuilds the view after a change of filter (refilter) or sort. The current row stays current
// when it is still shown; else the first row becomes current, with bof set.
void DataSet::rebuildView(bool refilter)
{
    requireOpen();
    checkBrowse();
    // The current bookmark is read after checkBrowse(), which may have dropped a new row and moved
    // back.
    const int keep = currentRow();
    std::vector<int> view;
    // Refiltering evaluates every live row again.
    if (refilter) {
        view = filterRows();
    } else {
        // A new order of the same rows: back to load order first, so that the sort is stable
        // with respect to it.
        std::vector<char> shown(m_rows.size(), 0);
        // Re-sorting keeps the shown rows but puts them back into load order first, so that equal
        // keys fall back to load order rather than to the previous sort.
        for (const int r : m_view)
            shown[r] = 1;
        view.reserve(m_view.size());
        for (const int r : m_order)
            if (shown[r])
                view.push_back(r);
    }
    // Without sort terms the view stays in load order.
    if (!m_sort.empty())
        sortRows(view);
    beginReset();
    m_view = std::move(view);
    m_viewPosValid = false;
    // m_viewPosValid was just cleared, so this rebuilds the position index for the new view.
    const int pos = keep >= 0 ? viewPosition(keep) : -1;
    if (m_view.empty()) {
        m_current = -1;
        m_bof = m_eof = true;
    } else if (pos >= 0) {
        m_current = pos;
        m_bof = m_eof = false;
    } else {
        // The current row was filtered out, so the first row is taken instead.
        m_current = 0;
        m_bof = true;
        m_eof = false;
    }
    endReset();
    // afterScroll is emitted only when another row became current.
    if (currentRow() != keep)
        Q_EMIT afterScroll();
}

// ---- Editing ------------------------------------------------------------------------------

void DataSet::edit()
{
    // Throws on a read-only set or while a save is pending.
    requireWritable();
    // Calling edit() while already editing or inserting keeps the buffer as it is.
    if (m_state == State::Edit || m_state == State::Insert)
        return;
    if (m_current < 0)
        throw DbError(QStringLiteral("没有可编辑的记录"));
    // The edit works on a copy: the stored values stay as they are until post().
    m_editRow = currentRow();
    const Row &r = m_rows[m_editRow];
    // Nothing counts as typed yet.
    m_buffer.assign(r.values.get(), r.values.get() + m_slotCount);
    m_state = State::Edit;
    m_modified = false;
    Q_EMIT stateChanged();
}

void DataSet::append()
{
    startNewRow(true);
}

void DataSet::insert()
{
    startNewRow(false);
}

// Creates an empty row at the end of m_rows, placing it at the end of both view and load order
// (append) or before the current row in both (insert). It becomes the current, edited row in
// Insert state.
void DataSet::startNewRow(bool atEnd)
{
    requireWritable();
    checkBrowse();
    // The new bookmark is the next index of m_rows; bookmarks are never reused.
    const int row = int(m_rows.size());
    Row r;
    r.values.reset(new QVariant[m_slotCount]);
    r.status = RowState::Inserted;
    m_rows.push_back(std::move(r));
    // Remembered so that cancel() can return to the row that was current before.
    m_returnBookmark = currentRow();
    int pos = count();
    // An insert into an empty view also goes to the end.
    if (atEnd || m_current < 0) {
        m_order.push_back(row);
    } else {
        pos = m_current;
        // The new row takes the current row's place in load order as well, so a later reload order
        // or re-sort keeps it before that row.
        m_order.insert(std::find(m_order.begin(), m_order.end(), currentRow()), row);
    }
    // While controls are disabled or a reset is pending, no row signals are sent; the coming reset
    // covers the change.
    const bool silent = m_disableDepth > 0 || m_resetPending;
    if (m_disableDepth > 0)
        beginReset();
    if (!silent)
        Q_EMIT viewRowAboutToBeInserted(pos);
    m_view.insert(m_view.begin() + pos, row);
    m_viewPosValid = false;
    m_current = pos;
    m_editRow = row;
    // All slots start null; handlers of newRecord may fill in defaults.
    m_buffer.assign(m_slotCount, QVariant());
    m_state = State::Insert;
    m_bof = m_eof = false;
    ++m_version;
    if (!silent)
        Q_EMIT viewRowInserted(pos);
    // Calculated fields get the row number, so the rows after the new one must be redrawn.
    if (hasCalculatedFields())
        notifyRowsChanged(pos + 1, count() - 1);   // later rows moved: their row numbers change
    Q_EMIT stateChanged();
    Q_EMIT newRecord();
    // Set after newRecord, so values its handlers wrote count as defaults and not as input.
    m_modified = false;   // defaults are no input
    Q_EMIT afterScroll();
    Q_EMIT dataMutated();
}

// Compares the buffer with the edited row's stored values, slot by slot, by sameCellValue.
bool DataSet::bufferDiffers() const
{
    // Requires an edit in progress: m_editRow must be a valid row.
    const QVariant *stored = m_rows[m_editRow].values.get();
    for (int s = 0; s < m_slotCount; ++s)
        if (!sameCellValue(stored[s], m_buffer[s]))
            return true;
    return false;
}

// Stores the buffer into the edited row and returns to Browse. A new row stays Inserted. An edited
// row becomes Modified only when some value really changed, and Unchanged again when every value
// is back to what was loaded.
void DataSet::post()
{
    requireOpen();
    if (m_state == State::Browse)
        return;
    // The handler may refuse the post by throwing, which leaves the edit open, or may finish the
    // edit itself.
    if (m_beforePost) {
        // Called before anything is stored, so the handler can still call setValue().
        m_beforePost(*this);
        if (m_state == State::Browse)
            return;   // the handler finished the edit itself
    }
    const int row = m_editRow;
    Row &r = m_rows[row];
    const auto takeBuffer = [this]() {
        std::unique_ptr<QVariant[]> values(new QVariant[m_slotCount]);
        for (int s = 0; s < m_slotCount; ++s)
            values[s] = std::move(m_buffer[s]);
        return values;
    };
    // An inserted row takes the buffer whatever it holds.
    if (m_state == State::Insert) {
        r.values = takeBuffer();
    } else if (bufferDiffers()) {
        // Only the first change keeps the loaded values; later edits of a modified row keep that
        // first original.
        if (r.status == RowState::Unchanged) {
            r.original = std::move(r.values);
            r.status = RowState::Modified;
        }
        r.values = takeBuffer();
        // Example: a name changed from A to B, then back to A, makes the row Unchanged again.
        forgetOriginalIfSame(r);
    }
    m_editRow = -1;
    m_buffer.clear();
    m_state = State::Browse;
    ++m_version;
    notifyRowChanged(row);
    Q_EMIT stateChanged();
    Q_EMIT afterPost();
    Q_EMIT dataMutated();
}

// Ends an edit without storing it. An edited row keeps its stored values. A new row disappears
// from view and load order and is released, and the row current before the insert comes back.
void DataSet::cancel()
{
    requireOpen();
    if (m_state == State::Browse)
        return;
    const int row = m_editRow;
    m_editRow = -1;
    m_buffer.clear();
    // An edit of an existing row changes no view position, so only the row is redrawn.
    const bool inserting = m_state == State::Insert;
    m_state = State::Browse;
    ++m_version;
    if (!inserting) {
        notifyRowChanged(row);
        Q_EMIT stateChanged();
        Q_EMIT dataMutated();
        return;
    }
    // The new row disappears; the row that was current before the insert comes back.
    const int pos = m_current;
    // Same rule for signals as in startNewRow().
    const bool silent = m_disableDepth > 0 || m_resetPending;
    if (m_disableDepth > 0)
        beginReset();
    if (!silent)
        Q_EMIT viewRowAboutToBeRemoved(pos);
    m_view.erase(m_view.begin() + pos);
    m_viewPosValid = false;
    // The bookmark stays allocated in m_rows, marked Dropped.
    m_order.erase(std::find(m_order.begin(), m_order.end(), row));
    releaseRow(m_rows[row]);
    // The return bookmark may meanwhile be filtered out or deleted; then the position where the
    // new row stood is taken, clamped to the last row.
    int target = viewPosition(m_returnBookmark);
    if (target < 0)
        target = std::min(pos, count() - 1);
    m_current = target;
    m_bof = m_eof = m_view.empty();
    if (!silent)
        Q_EMIT viewRowRemoved(pos);
    if (hasCalculatedFields())
        notifyRowsChanged(pos, count() - 1);   // later rows moved: their row numbers change
    Q_EMIT stateChanged();
    Q_EMIT afterScroll();
    Q_EMIT dataMutated();
}

// Deletes the current row. A row loaded from the database is marked Deleted and kept for the save;
// a row never sent is simply released. Both leave the view and load order, and the row now at the
// same position becomes current.
void DataSet::deleteRecord()
{
    requireWritable();
    // Deleting a new row that is being typed is a cancel.
    if (m_state == State::Insert) {
        cancel();
        return;
    }
    // The unposted edit is dropped without post(), so beforePost and afterPost are not run.
    if (m_state == State::Edit) {
        // The edit of a row being deleted is of no further use.
        m_editRow = -1;
        m_buffer.clear();
        m_state = State::Browse;
        Q_EMIT stateChanged();
    }
    if (m_current < 0)
        throw DbError(QStringLiteral("没有可删除的记录"));
    const int row = currentRow();
    const int pos = m_current;
    Row &r = m_rows[row];
    // Inserted and posted but never saved: nothing to delete in the database.
    if (r.status == RowState::Inserted)
        releaseRow(r);   // never sent: nothing to delete in the database
    else
        r.status = RowState::Deleted;
    // Deleted rows leave m_order, so lookups no longer find them; takeStoredRows() can bring them
    // back.
    m_order.erase(std::find(m_order.begin(), m_order.end(), row));
    const bool silent = m_disableDepth > 0 || m_resetPending;
    if (m_disableDepth > 0)
        beginReset();
    if (!silent)
        Q_EMIT viewRowAboutToBeRemoved(pos);
    m_view.erase(m_view.begin() + pos);
    m_viewPosValid = false;
    // After deleting the last row the new last row becomes current.
    m_current = m_view.empty() ? -1 : std::min(pos, count() - 1);
    m_bof = m_eof = m_view.empty();
    ++m_version;
    if (!silent)
        Q_EMIT viewRowRemoved(pos);
    if (hasCalculatedFields())
        notifyRowsChanged(pos, count() - 1);   // later rows moved: their row numbers change
    Q_EMIT afterScroll();
    Q_EMIT dataMutated();
}

// Frees a row's values for good; its bookmark stays, and everything skips Dropped rows.
void DataSet::releaseRow(Row &r)
{
    r.values.reset();
    r.original.reset();
    r.status = RowState::Dropped;
}

// ---- Controls and notifications -----------------------------------------------------------

void DataSet::disableControls()
{
    // Calls nest. While the depth is above zero, every notification becomes one pending reset,
    // sent by the enableControls() call that brings the depth back to zero.
    ++m_disableDepth;
}

void DataSet::enableControls()
{
    // An enable without a matching disable is ignored.
    if (m_disableDepth == 0)
        return;
    // Only the outermost enable sends the reset and controlsEnabled.
    if (--m_disableDepth == 0) {
        endReset();
        Q_EMIT controlsEnabled();
    }
}

// Only calculated fields receive a row number, so only they make moved rows need redrawing; lookup
// fields do not count.
bool DataSet::hasCalculatedFields() const
{
    return std::any_of(m_fields.begin(), m_fields.end(), [](const auto &f) { return f->isCalculated(); });
}

// Connected to the dataMutated signal of lookup sources: any change there may change every lookup
// value shown here.
void DataSet::refreshCalculatedFields()
{
    if (isOpen())
        notifyRowsChanged(0, count() - 1);
}

// Nested begins send one viewAboutToBeReset, and each one is answered by a single viewReset from
// endReset().
void DataSet::beginReset()
{
    // Later calls while a reset is pending do nothing.
    if (!m_resetPending) {
        m_resetPending = true;
        Q_EMIT viewAboutToBeReset();
    }
}

// While controls are disabled the reset stays pending; enableControls() ends it.
void DataSet::endReset()
{
    if (m_disableDepth == 0 && m_resetPending) {
        m_resetPending = false;
        Q_EMIT viewReset();
    }
}

// Takes view positions, not bookmarks. An empty or out-of-range span is ignored, such as (pos,
// count() - 1) after deleting the last row.
void DataSet::notifyRowsChanged(int first, int last)
{
    // first > last also covers an empty view, where count() - 1 is -1.
    if (first < 0 || first > last || last >= count())
        return;
    // While controls are disabled a row change turns into a pending reset; while a reset is
    // pending it needs no signal of its own.
    if (m_disableDepth > 0)
        beginReset();
    else if (!m_resetPending)
        Q_EMIT viewRowsChanged(first, last);
}

// Takes a bookmark; rows outside the view, deleted or filtered out, are not told.
void DataSet::notifyRowChanged(int row)
{
    const int pos = viewPosition(row);
    if (pos >= 0)
        notifyRowsChanged(pos, pos);
}

// ---- Pending changes ----------------------------------------------------------------------

bool DataSet::hasPendingUpdates() const
{
    // True when pendingCount() finds at least one change.
    return pendingCount() > 0;
}

// Counts the rows a save would send: inserted, modified and deleted ones. It also counts an edit
// that differs but is not posted yet; an untouched new row is left out because leaving it drops
// it.
int DataSet::pendingCount() const
{
    if (!isOpen())
        return 0;
    // A new row nobody typed into is dropped as soon as the operator moves on: no change.
    const int untouched = m_state == State::Insert && !m_modified ? m_editRow : -1;
    // A modified row that is being edited counts once, here.
    int n = 0;
    for (int row = 0; row < int(m_rows.size()); ++row) {
        const RowState status = m_rows[row].status;
        if ((status == RowState::Inserted || status == RowState::Modified || status == RowState::Deleted) && row != untouched)
            ++n;
    }
    // An unchanged row with a differing, unposted edit counts as the change a post would make.
    if (m_state == State::Edit && m_rows[m_editRow].status == RowState::Unchanged && bufferDiffers())
        ++n;
    return n;
}

// Maps the row's internal state to the public status. Deleted rows are valid here, unlike in
// isBookmarkValid().
DataSet::RowStatus DataSet::rowStatus(int bookmark) const
{
    if (bookmark < 0 || bookmark >= int(m_rows.size()) || m_rows[bookmark].status == RowState::Dropped)
        throw DbError(QStringLiteral("书签无效"));
    switch (m_rows[bookmark].status) {
    case RowState::Inserted:
        return RowStatus::Inserted;
    case RowState::Modified:
        return RowStatus::Modified;
    case RowState::Deleted:
        return RowStatus::Deleted;
    default:
        return RowStatus::Unchanged;
    }
}

// Lists rows by their stored status only: an untouched new row is included and an unposted edit is
// not, unlike pendingCount().
std::vector<int> DataSet::pendingBookmarks() const
{
    std::vector<int> out;
    for (int row = 0; row < int(m_rows.size()); ++row) {
        const RowState status = m_rows[row].status;
        if (status == RowState::Inserted || status == RowState::Modified || status == RowState::Deleted)
            out.push_back(row);
    }
    return out;
}

// Like oldValue(), for any row that is not dropped: the value as loaded, or null for new rows and
// fields without a slot.
QVariant DataSet::oldValueAt(int bookmark, const QString &field) const
{
    const DataField &f = *m_fields[requireFieldIndex(field)];
    if (bookmark < 0 || bookmark >= int(m_rows.size()) || m_rows[bookmark].status == RowState::Dropped)
        throw DbError(QStringLiteral("书签无效"));
    const Row &r = m_rows[bookmark];
    // New rows have no old value, nor do calculated and lookup fields.
    if (r.status == RowState::Inserted || !f.isData())
        return QVariant();
    return r.original ? r.original[f.m_slot] : r.values[f.m_slot];
}

// Rewrites one column of every row in the cache from its key. follow maps a key to the new value,
// and null means keep the value. Both current and original values are rewritten, so the row's
// pending state changes only when the two become equal. The edit buffer is rewritten too.
void DataSet::followColumn(const QString &field, const QString &keyField,
                           const std::function<QVariant(const QVariant &key)> &follow)
{
    requireOpen();
    // A pending save holds rows and generated keys whose values must not shift under it.
    if (m_apply)
        throw DbError(QStringLiteral("上一次保存尚未结束"));
    const DataField &f = *m_fields[requireFieldIndex(field)];
    const DataField &k = *m_fields[requireFieldIndex(keyField)];
    if (!f.isData() || !k.isData())
        throw DbError(QStringLiteral("字段“%1”不是数据字段").arg(f.isData() ? keyField : field));
    const int slot = f.m_slot;
    const int keySlot = k.m_slot;
    // Returns true when the slot was rewritten. loadedCell puts the value into the field's type as
    // loading would.
    const auto take = [&](QVariant *values) {
        const QVariant v = follow(values[keySlot]);
        // A null from follow, or an equal value, leaves the slot alone.
        if (v.isNull() || sameCellValue(v, values[slot]))
            return false;
        values[slot] = loadedCell(v, f.type());
        return true;
    };
    bool any = false;
    for (int row = 0; row < int(m_rows.size()); ++row) {
        Row &r = m_rows[row];
        // Deleted rows are rewritten too, since their originals are what a delete checks.
        if (r.status == RowState::Dropped || !r.values)
            continue;
        // The current values are followed by their own key.
        bool changed = take(r.values.get());
        // The original is followed by the key as loaded, which may differ from the current one.
        if (r.original)
            changed = take(r.original.get()) || changed;
        // A modified row whose only difference was this column becomes Unchanged.
        forgetOriginalIfSame(r);
        if (changed) {
            any = true;
            notifyRowChanged(row);
        }
    }
    // The buffer is followed by its own key, so an open edit shows the new value too.
    if ((m_state == State::Edit || m_state == State::Insert) && !m_buffer.empty()) {
        const QVariant v = follow(m_buffer[keySlot]);
        if (!v.isNull() && !sameCellValue(v, m_buffer[slot])) {
            m_buffer[slot] = loadedCell(v, f.type());
            any = true;
            notifyRowChanged(m_editRow);
        }
    }
    if (any) {
        ++m_version;
        Q_EMIT dataMutated();
    }
}

// ---- Two-phase save -----------------------------------------------------------------------

std::vector<QString> DataSet::tableColumnOfSlot(Database &db, const QString &table) const
{
    // Builds, for each slot, the column of `table` it is written to, or an empty name for a slot
    // that is never sent.
    QSet<QString> columns;
    for (const QString &c : db.columns(table))
        columns.insert(c.toLower());
    // db.columns() returns no column for a table that does not exist.
    if (columns.isEmpty())
        throw DbError(QStringLiteral("数据表不存在：%1").arg(table));
    // Stored fields that are columns of the table, by slot; the rest is never sent. Where the
    // result joined the table with others, a column read from another table is none of them,
    // whatever its name. Otherwise (one table, a view over it, a computed column, a table not
    // known) the name decides.
    const bool tableLoaded = std::any_of(m_fields.begin(), m_fields.end(), [&table](const auto &f) {
        return f->isData() && f->m_originTable.compare(table, Qt::CaseInsensitive) == 0;
    });
    // Slots of calculated and lookup fields do not exist; slots of data fields that are no column
    // stay empty.
    std::vector<QString> columnOfSlot(m_slotCount);
    QSet<QString> taken;
    for (const auto &f : m_fields) {
        if (!f->isData())
            continue;
        // Example: a join of staff and dept gives Code (from staff) and Code_1 (from dept). For
        // staff, Code maps to Code and Code_1 to nothing; for dept, Code_1 maps to Code. When no
        // field's origin is this table, only Code, by name, is sent.
        QString column = f->name();
        // A field without an origin table, a computed column, falls back to its name.
        if (tableLoaded && !f->m_originTable.isEmpty())
            column = f->m_originTable.compare(table, Qt::CaseInsensitive) == 0 ? f->m_originColumn : QString();
        // Each column is written by one slot only; the first data field in m_fields that claims it
        // wins.
        if (!column.isEmpty() && columns.contains(column.toLower()) && !taken.contains(column.toLower())) {
            taken.insert(column.toLower());
            columnOfSlot[f->m_slot] = column;
        }
    }
    return columnOfSlot;
}

// First phase of a save: sends every pending row to `table` inside the open transaction. It keeps
// what commitUpdates() needs afterwards. Any failure, or conflicts after all rows were tried,
// undoes what the send wrote into the cache and throws; rolling the transaction back is the
// caller's part.
void DataSet::applyUpdates(Database &db, const QString &table, const QStringList &keyFields)
{
    requireOpen();
    if (m_state != State::Browse)
        throw DbError(QStringLiteral("有记录正在编辑，保存前请先提交或取消"));
    if (m_apply)
        throw DbError(QStringLiteral("上一次保存尚未结束"));
    // commitUpdates() later checks that this very transaction committed.
    if (!db.inTransaction())
        throw DbError(QStringLiteral("保存数据必须在事务中进行"));
    // The table name is pasted into the SQL text, so only a plain identifier is accepted.
    static const QRegularExpression identifier(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    if (!identifier.match(table).hasMatch())
        throw DbError(QStringLiteral("表名无效：%1").arg(table));
    // Updates and deletes find their row by these keys.
    if (keyFields.isEmpty())
        throw DbError(QStringLiteral("保存表%1需要主键字段").arg(table));

    // Slots with an empty name are neither written, compared nor read back.
    const std::vector<QString> columnOfSlot = tableColumnOfSlot(db, table);
    std::vector<QMetaType::Type> typeOfSlot(m_slotCount, QMetaType::UnknownType);
    for (const auto &f : m_fields)
        if (f->isData())
            typeOfSlot[f->m_slot] = f->type();
    // scaleOfSlot holds -1 where no scale is known; such values are sent unrounded.
    std::vector<int> scaleOfSlot(m_slotCount, -1);
    for (int s = 0; s < m_slotCount; ++s)
        if (!columnOfSlot[s].isEmpty())
            scaleOfSlot[s] = scaleHint(table, columnOfSlot[s]);
    // Every key must be a column of the table.
    const std::vector<int> keySlots = keySlotsOf(columnOfSlot, keyFields, table);
    const auto isKey = [&keySlots](int slot) {
        return std::find(keySlots.begin(), keySlots.end(), slot) != keySlots.end();
    };
    // A delete checks the whole row as loaded, pictures aside: comparing their bytes would cost
    // much and a picture is hardly ever changed alone. An insert reads back every column (the
    // defaults the database filled in), pictures aside as they are stored as sent.
    std::vector<int> wholeRow = keySlots;
    // Keys come first, so the first keySlots.size() columns of an insert's RETURNING are the keys.
    for (int s = 0; s < m_slotCount; ++s)
        if (!columnOfSlot[s].isEmpty() && !isKey(s) && typeOfSlot[s] != QMetaType::QByteArray)
            wholeRow.push_back(s);

    // Statements of an earlier save were finished or cleared by then; these live until commit or
    // cancel.
    m_statements.clear();
    // Rows of one shape (which columns they send, which checked originals are null) share one
    // prepared statement; its text is built once.
    QHash<QByteArray, qsizetype> statementOf;
    // Two bytes per slot plus 'n' or 'v'. Example: an update of slot 3 keyed by slot 0 gives "U",
    // 0 3 'v', "W", 0 0 'v', 0 3 'v'.
    QByteArray shape;
    QVariantList params;
    std::vector<int> changed;
    std::vector<int> checked;    // the key, then the columns compared with their values as loaded
    std::vector<int> returned;   // the columns read back after an update
    // Prepares a statement only for a new shape; sql() is called just then, so its text is built
    // once per shape.
    const auto statement = [&](const std::function<QString()> &sql) -> QSqlQuery & {
        // The shape must hold everything the SQL text depends on, or two rows would share a wrong
        // statement.
        auto it = statementOf.find(shape);
        if (it == statementOf.end()) {
            m_statements.append(db.prepare(sql()));
            it = statementOf.insert(shape, m_statements.size() - 1);
        }
        return m_statements[*it];
    };
    // Null originals are part of the shape because they turn "=?" into IS NULL and take no
    // parameter.
    const auto addShape = [&shape](int slot, bool null) {
        shape.append(char(slot >> 8)).append(char(slot & 0xff)).append(null ? 'n' : 'v');
    };
    const auto namesOf = [&columnOfSlot](const std::vector<int> &which) {
        QStringList names;
        for (const int s : which)
            names << columnOfSlot[s];
        return names.join(QLatin1Char(','));
    };
    // Builds the WHERE clause from `checked`, which must be set before.
    const auto whereText = [&](const QVariant *original) {
        QStringList where;
        for (const int s : checked)
            where << columnOfSlot[s] + (cellIsNull(original[s]) ? QStringLiteral(" IS NULL") : QStringLiteral("=?"));
        return where.join(QLatin1String(" AND "));
    };
    // Binds in the order whereText() writes the marks, skipping the IS NULL columns.
    const auto shapeAndBindWhere = [&](const QVariant *original) {
        for (const int s : checked) {
            const bool null = cellIsNull(original[s]);
            addShape(s, null);
            if (!null)
                params << original[s];
        }
    };
    // Every row in conflict is named, not just the first: the operator takes their stored
    // version at once.
    QList<ConflictRow> conflicts;
    // A conflict names the row by its key as given, the original for deletes and updates.
    const auto conflict = [&](int row, const QVariant *values) {
        ConflictRow c;
        c.table = table;
        for (const int s : keySlots) {
            c.keyFields << columnOfSlot[s];
            c.key << values[s];
        }
        c.set = this;
        c.bookmark = row;
        conflicts << c;
    };
    // What the database stored (a number rounded to its column, a default) is taken into the
    // cache by commitUpdates(); until then the cache shows what was typed.
    const auto takeBack = [&](QSqlQuery &q, int row, const std::vector<int> &which) {
        // q.value(i) belongs to which[i], following the order of the RETURNING list.
        for (size_t i = 0; i < which.size(); ++i) {
            const int s = which[i];
            QVariant stored = loadedCell(q.value(int(i)), typeOfSlot[s]);
            if (!sameCellValue(stored, m_rows[row].values[s]))
                m_apply->readBack.push_back({row, s, std::move(stored)});
        }
    };
    // Example: with scale 2, 12.345 is sent as 12.35.
    const auto sent = [&](const QVariant &value, int slot) {
        return scaleOfSlot[slot] >= 0 ? roundedToScale(value, scaleOfSlot[slot]) : value;
    };
    // PostgreSQL may store an updated value otherwise than sent (a NUMERIC without a scale hint
    // is rounded, a REAL loses digits): the update returns what it stored. SQLite stores what
    // it is sent, rounded as above; there RETURNING would cost a decoding of the whole row per
    // update (it runs as a trigger), half again the time of a save.
    const bool returnUpdated = db.isServer();

    // m_apply is set before the first statement, so a failure anywhere can be undone.
    m_apply = std::make_unique<Apply>();
    m_apply->db = &db;
    // Identifies the transaction for commitUpdates().
    m_apply->transaction = db.transactionSerial();
    // Everything from here to the end of the passes is undone on failure.
    try {
        // Deletes first, then updates, then inserts; within each pass rows go in bookmark order.
        for (const RowState pass : {RowState::Deleted, RowState::Modified, RowState::Inserted}) {
            // Released rows have status Dropped and no pass matches them.
            for (int row = 0; row < int(m_rows.size()); ++row) {
                Row &r = m_rows[row];
                if (r.status != pass)
                    continue;
                // For deleted and modified rows values are never null here; only released rows
                // lose them.
                const QVariant *current = r.values.get();
                // A row without an original compares its current values with themselves: nothing
                // changed.
                const QVariant *original = r.original ? r.original.get() : current;
                shape.clear();
                params.clear();
                if (pass == RowState::Deleted) {
                    // Another operator's change since loading, in any column, makes it a conflict.
                    shape.append('D');
                    // The key and every non-binary column must still hold what was loaded.
                    checked = wholeRow;
                    shapeAndBindWhere(original);
                    // `table` passed the identifier check above; values go in as bound parameters
                    // only.
                    QSqlQuery &q = statement([&] { return QStringLiteral("DELETE FROM %1 WHERE %2").arg(table, whereText(original)); });
                    db.run(q, params);
                    // Zero rows means the row was changed or deleted since loading; the row is
                    // left out of m_apply->rows and stays pending.
                    if (q.numRowsAffected() != 1) {
                        conflict(row, original);
                        continue;
                    }
                } else if (pass == RowState::Modified) {
                    // The columns of this table whose value differs from what was loaded.
                    changed.clear();
                    // original == current as pointers when the row has no original: no changed
                    // columns.
                    if (original != current)
                        for (int s = 0; s < m_slotCount; ++s)
                            if (!columnOfSlot[s].isEmpty() && !sameCellValue(original[s], current[s]))
                                changed.push_back(s);
                    // A row with no changed column of this table sends nothing but still counts as
                    // saved for it.
                    if (!changed.empty()) {
                        // The changed columns only, WHERE the key and those columns hold what was
                        // loaded: changes of other columns by someone else merge.
                        checked = keySlots;
                        // Columns read back after the update.
                        returned.clear();
                        // A changed key column is already among `checked`, compared with its
                        // original through keySlots.
                        for (const int s : changed) {
                            if (!isKey(s))
                                checked.push_back(s);
                            if (typeOfSlot[s] != QMetaType::QByteArray)
                                returned.push_back(s);
                        }
                        // Only binary columns changed: the key is returned just to show the row
                        // was touched.
                        if (returned.empty())
                            returned = keySlots;   // a row to tell that one was touched
                        // The SET part of the shape comes first, then the WHERE part.
                        shape.append('U');
                        for (const int s : changed) {
                            addShape(s, false);
                            // Rounded to the column's scale before sending.
                            QVariant value = sent(current[s], s);
                            // SQLite stores the value as sent; when rounding changed it, the
                            // rounded value is what the cache takes at commit.
                            if (!returnUpdated && !sameCellValue(value, current[s]))
                                m_apply->readBack.push_back({row, s, value});   // stored as sent
                            params << std::move(value);
                        }
                        // Separates the SET and WHERE parts of the shape.
                        shape.append('W');
                        shapeAndBindWhere(original);
                        QSqlQuery &q = statement([&] {
                            QStringList set;
                            for (const int s : changed)
                                set << columnOfSlot[s] + QStringLiteral("=?");
                            QString sql = QStringLiteral("UPDATE %1 SET %2 WHERE %3")
                                              .arg(table, set.join(QLatin1Char(',')), whereText(original));
                            if (returnUpdated)
                                sql += QStringLiteral(" RETURNING ") + namesOf(returned);
                            return sql;
                        });
                        // Bound SET values come first, then the WHERE values, as in the SQL text.
                        db.run(q, params);
                        // PostgreSQL path: rows returned tell what was touched.
                        if (returnUpdated) {
                            // The returned rows are the rows touched (QPSQL counts none in forward-only mode).
                            if (!q.next()) {
                                // No row came back: the row was changed or deleted since loading.
                                conflict(row, original);
                                continue;
                            }
                            takeBack(q, row, returned);
                            // A second row means the keys did not name a single row.
                            if (q.next())
                                throw DbError(QStringLiteral("按主键更新了多条记录（表%1）").arg(table));
                        } else if (q.numRowsAffected() != 1) {
                            // Several rows touched is an error rather than a conflict.
                            if (q.numRowsAffected() > 1)
                                throw DbError(QStringLiteral("按主键更新了多条记录（表%1）").arg(table));
                            conflict(row, original);
                            continue;
                        }
                    }
                } else {
                    // Insert pass: rows posted but never saved.
                    shape.append('I');
                    std::vector<int> inserted;
                    // Only non-null columns are sent, leaving nulls to the table's defaults; with
                    // none at all the row is inserted with DEFAULT VALUES.
                    for (int s = 0; s < m_slotCount; ++s) {
                        // Each non-null column is a 'v' in the shape, so rows filling different
                        // columns use different statements.
                        if (!columnOfSlot[s].isEmpty() && !cellIsNull(current[s])) {
                            addShape(s, false);
                            inserted.push_back(s);
                            params << sent(current[s], s);
                        }
                    }
                    // Every insert returns the whole row, keys first.
                    QSqlQuery &q = statement([&] {
                        QStringList marks;
                        for (size_t i = 0; i < inserted.size(); ++i)
                            marks << QStringLiteral("?");
                        const QString sql = inserted.empty() ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(table)
                                                             : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                                                   .arg(table, namesOf(inserted), marks.join(QLatin1Char(',')));
                        return sql + QStringLiteral(" RETURNING ") + namesOf(wholeRow);
                    });
                    // A failure of the statement throws and undoes the save.
                    db.run(q, params);
                    // The insert must return its row, since the key and the defaults come from it.
                    if (!q.next())
                        throw DbError(QStringLiteral("插入记录后没有返回主键（表%1）").arg(table));
                    // Generated keys go into the row at once: statements of the same
                    // transaction may need them (child rows).
                    bool keyGenerated = false;
                    // A key left null takes the value the database generated; its null is kept in
                    // keys so undoApply() can put it back.
                    for (size_t i = 0; i < keySlots.size(); ++i) {
                        const int s = keySlots[i];
                        // Keys the operator entered stay as they are.
                        if (cellIsNull(r.values[s])) {
                            m_apply->keys.push_back({row, s, r.values[s]});
                            r.values[s] = loadedCell(q.value(int(i)), typeOfSlot[s]);
                            keyGenerated = true;
                        }
                    }
                    // The keys now equal the returned values, so only other columns differing from
                    // the cache, such as defaults, are kept for commit.
                    takeBack(q, row, wholeRow);
                    q.finish();
                    // Grids are told at once about a key written into the row.
                    if (keyGenerated) {
                        ++m_version;
                        notifyRowChanged(row);
                    }
                }
                // Rows with a conflict skipped this line, so commit leaves them pending.
                m_apply->rows.push_back(row);
            }
        }
        // Every row was tried before the conflicts are thrown together.
        if (!conflicts.isEmpty())
            throw UpdateConflict(conflicts);
    } catch (const DbError &e) {
        // Runs before the error is renamed, so generated keys are always taken back.
        undoApply();
        // A value of one of this table's columns refused by the database: named as the window
        // names the field, where it does; else the database's message names it by the schema.
        const QString column = e.field().section(QLatin1Char('.'), 1);
        // The error's field is read as "table.column": the part before the first dot must be this
        // table and the part after it a column.
        if (!column.isEmpty() && e.field().section(QLatin1Char('.'), 0, 0).compare(table, Qt::CaseInsensitive) == 0) {
            // Only a data field with a label renames the error, and only when its slot is written
            // to that column.
            for (const auto &f : m_fields) {
                if (f->isData() && !f->label().isEmpty() && columnOfSlot[f->m_slot].compare(column, Qt::CaseInsensitive) == 0)
                    throw e.namingField(e.field(), f->label());
            }
        }
        // Otherwise the error goes on as the database raised it.
        throw;
    } catch (...) {
        // Failures other than DbError are undone the same way.
        undoApply();
        throw;
    }
    // The statements are finished but kept until commitUpdates() or cancelApply().
    for (QSqlQuery &q : m_statements)
        q.finish();
}

// Second phase, after the caller committed the transaction: rows sent become saved. Deleted ones
// are released; others become Unchanged with their read-back values.
void DataSet::commitUpdates()
{
    // A save must be waiting.
    if (!m_apply)
        throw DbError(QStringLiteral("没有等待确认的保存"));
    // A transaction still open means it has not committed yet.
    if (m_apply->db->inTransaction())
        throw DbError(QStringLiteral("事务尚未提交，不能确认保存"));
    // Another serial means the transaction of the save was rolled back, or another one committed
    // since; the save stays waiting so cancelApply() can take it back.
    if (m_apply->db->lastCommittedSerial() != m_apply->transaction)
        throw DbError(QStringLiteral("事务已回滚，不能确认保存"));
    // Only rows the save reached; rows in conflict stay pending.
    for (const int row : m_apply->rows) {
        Row &r = m_rows[row];
        if (r.status == RowState::Deleted) {
            releaseRow(r);
        } else {
            r.original.reset();
            r.status = RowState::Unchanged;
        }
    }
    // Values the database stored otherwise than typed replace the cached ones now.
    for (const Apply::Stored &stored : m_apply->readBack) {
        m_rows[stored.row].values[stored.slot] = stored.value;
        notifyRowChanged(stored.row);
    }
    // Clearing m_apply allows editing and a new save again.
    m_apply.reset();
    m_statements.clear();
    ++m_version;
    Q_EMIT dataMutated();
}

// Takes back a save whose transaction was rolled back. The rows keep their pending states and can
// be sent again.
void DataSet::cancelApply()
{
    // Does nothing when no save is waiting.
    undoApply();
    m_statements.clear();
}

// Replaces the given rows with what the table now stores, as after a conflict. Each row is read by
// the key it was loaded with; a row the table no longer has leaves the cache. New, dropped and
// unknown bookmarks are skipped.
void DataSet::takeStoredRows(Database &db, const QString &table, const QStringList &keyFields,
                             const QList<int> &bookmarks)
{
    // Needs no transaction; it only reads.
    requireOpen();
    if (m_state != State::Browse)
        throw DbError(QStringLiteral("有记录正在编辑，请先提交或取消"));
    if (m_apply)
        throw DbError(QStringLiteral("上一次保存尚未结束"));
    // The table name is pasted into the SELECT text.
    static const QRegularExpression identifier(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    if (!identifier.match(table).hasMatch())
        throw DbError(QStringLiteral("表名无效：%1").arg(table));
    // Only slots that are columns of the table are read.
    const std::vector<QString> columnOfSlot = tableColumnOfSlot(db, table);
    const std::vector<int> keySlots = keySlotsOf(columnOfSlot, keyFields, table);
    // An empty key list gives no key slots.
    if (keySlots.empty())
        throw DbError(QStringLiteral("保存表%1需要主键字段").arg(table));
    // Slots read, in the order of the SELECT list.
    std::vector<int> read;
    QStringList names;
    for (int s = 0; s < m_slotCount; ++s) {
        if (!columnOfSlot[s].isEmpty()) {
            read.push_back(s);
            names << columnOfSlot[s];
        }
    }
    std::vector<QMetaType::Type> typeOfSlot(m_slotCount, QMetaType::UnknownType);
    for (const auto &f : m_fields)
        if (f->isData())
            typeOfSlot[f->m_slot] = f->type();
    // The row is found by every key column.
    QStringList where;
    for (const int s : keySlots)
        where << columnOfSlot[s] + QStringLiteral("=?");
    // One prepared statement is run once per row.
    QSqlQuery q = db.prepare(QStringLiteral("SELECT %1 FROM %2 WHERE %3")
                                 .arg(names.join(QLatin1Char(',')), table, where.join(QStringLiteral(" AND "))));

    // Everything is read first, so that a failure leaves the cache as it was.
    struct Taken {
        // The row's bookmark.
        int row;
        std::unique_ptr<QVariant[]> values;   // null: the row is gone from the database
    };
    // Filled completely before the cache is touched; an exception while reading leaves every row
    // as it was.
    std::vector<Taken> taken;
    // Bookmarks outside m_rows are skipped.
    for (const int row : bookmarks) {
        if (row < 0 || row >= int(m_rows.size()))
            continue;
        // Dropped and inserted rows are skipped by the next check.
        const Row &r = m_rows[row];
        // A new row was never read: it has no stored version.
        if (r.status == RowState::Dropped || r.status == RowState::Inserted)
            continue;
        // The loaded key, not an edited one, finds the row the table holds.
        const QVariant *loaded = r.original ? r.original.get() : r.values.get();
        QVariantList key;
        for (const int s : keySlots)
            key << loaded[s];
        // A failure of the statement throws before any row changes.
        db.run(q, key);
        // values stays null when the table has no such row.
        Taken t{row, nullptr};
        if (q.next()) {
            // Columns of other tables (a join) keep what was read with the row.
            t.values.reset(new QVariant[m_slotCount]);
            // Starts from the loaded values, so slots that are not columns of the table keep them.
            for (int s = 0; s < m_slotCount; ++s)
                t.values[s] = loaded[s];
            // Each read value is put into its slot's type as loading would.
            for (size_t i = 0; i < read.size(); ++i)
                t.values[read[i]] = loadedCell(q.value(int(i)), typeOfSlot[read[i]]);
        }
        q.finish();
        taken.push_back(std::move(t));
    }
    // No usable bookmark: nothing changes and no signal is sent.
    if (taken.empty())
        return;
    // Every row taken loses its pending change.
    for (Taken &t : taken) {
        Row &r = m_rows[t.row];
        const bool wasDeleted = r.status == RowState::Deleted;
        // The row is gone from the table, so it leaves the cache.
        if (!t.values) {
            // Deleted rows already left m_order in deleteRecord().
            if (!wasDeleted)
                m_order.erase(std::find(m_order.begin(), m_order.end(), t.row));
            releaseRow(r);
            continue;
        }
        // The stored version becomes the row as loaded, with nothing pending.
        r.values = std::move(t.values);
        r.original.reset();
        r.status = RowState::Unchanged;
        // A deleted row that the table still holds comes back as a live row.
        if (wasDeleted) {
            // Back among the live rows, at its place in the order of loading.
            const auto at = std::find_if(m_order.begin(), m_order.end(), [&t](int o) { return o > t.row; });
            // Inserted before the first bookmark greater than its own, which is its load-order
            // place, since load order follows bookmarks except for rows inserted mid-view.
            m_order.insert(at, t.row);
        }
    }
    // The lookup indices are rebuilt on next use.
    ++m_version;
    // The filter is evaluated again, because replaced values may let rows in or out.
    rebuildView(true);
    Q_EMIT dataMutated();
}

// Puts generated keys back to null and forgets the save, including read-back values not yet taken.
void DataSet::undoApply()
{
    // Nothing to undo when no save is waiting.
    if (!m_apply)
        return;
    // m_apply is cleared before any signal, so handlers already see no save in progress.
    const std::unique_ptr<Apply> apply = std::move(m_apply);
    // Undone in reverse order of writing, so every slot ends with the value it had before the
    // save.
    for (auto it = apply->keys.rbegin(); it != apply->keys.rend(); ++it) {
        m_rows[it->row].values[it->slot] = it->previous;
        notifyRowChanged(it->row);
    }
    // Signals are sent only when a key was written.
    if (!apply->keys.empty()) {
        ++m_version;
        Q_EMIT dataMutated();
    }
}
