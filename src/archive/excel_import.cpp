#include "excel_import.h"

#include "cell_text.h"
#include "database.h"
#include "id_generator.h"
#include "program_globals.h"
#include "schema_tables.h"
#include "sheet.h"
#include "text_helpers.h"

#include <QRegularExpression>
#include <QSet>
#include <QSqlQuery>

#include <cmath>

namespace {

bool isSheetOnly(const QString &field)
{
    // Columns of the staging tables that only serve to find a reference.
    return field.compare(QLatin1String("DeptCode"), Qt::CaseInsensitive) == 0
        || field.compare(QLatin1String("StafferCode"), Qt::CaseInsensitive) == 0;
}

bool isStaff(const ImportTable &t)
{
    return t.table == QLatin1String("H_Staffer");
}

bool isContracts(const ImportTable &t)
{
    return t.table == QLatin1String("H_HTGL");
}

QString caption(const ImportTable &t, const QString &field)
{
    const FieldDef *f = FindField(t.staging, field);
    return f && !f->caption.isEmpty() ? f->caption : field;
}

bool isWholeNumberField(const ImportTable &t, const QString &field)
{
    const FieldDef *f = FindField(t.table, field);
    return f && (f->type == FieldType::Integer || f->type == FieldType::SmallInt);
}

// Serialises the imports of one table on the server, so that two operators' merges do not both
// insert the same new key; their staged rows stay apart anyway, each unseen by the other's
// transaction until it commits, and each transaction empties its own. SQLite lets one writer
// in at a time.
void lockImports(Database &db, const ImportTable &t)
{
    if (!db.isServer())
        return;
    db.exec(QStringLiteral("select pg_advisory_xact_lock(:k)"),
            QVariantMap{{QStringLiteral("k"), 7000000 + qint64(qChecksum(t.table.toLatin1()))}});
}

// The server's name of a staging column's type, for an array of its values.
QString serverType(const QString &staging, const QString &column)
{
    const FieldDef *f = FindField(staging, column);
    switch (f ? f->type : FieldType::Text) {
    case FieldType::Integer:
    case FieldType::AutoKey:
        return QStringLiteral("integer");
    case FieldType::SmallInt:
        return QStringLiteral("smallint");
    case FieldType::Float:
        return QStringLiteral("double precision");
    case FieldType::Decimal:
        return QStringLiteral("numeric");
    case FieldType::Date:
        return QStringLiteral("date");
    case FieldType::Text:
    case FieldType::Blob:
        break;
    }
    return QStringLiteral("text");
}

// One array value in the server's text form: NULL, or the value between double quotes with
// backslashes and double quotes escaped; a day as year-month-day, which any date style reads.
void appendArrayElement(QString &out, const QVariant &v)
{
    if (v.isNull()) {
        out += QLatin1String("NULL");
        return;
    }
    QString text;
    switch (v.typeId()) {
    case QMetaType::QDate:
        text = v.toDate().toString(Qt::ISODate);
        break;
    case QMetaType::QDateTime:
        text = v.toDateTime().date().toString(Qt::ISODate);
        break;
    case QMetaType::Double:
        text = QString::number(v.toDouble(), 'g', 17);
        break;
    default:
        text = v.toString();
        break;
    }
    out += QLatin1Char('"');
    for (const QChar c : std::as_const(text)) {
        if (c == QLatin1Char('"') || c == QLatin1Char('\\'))
            out += QLatin1Char('\\');
        out += c;
    }
    out += QLatin1Char('"');
}

// Row-major values of whole rows, as one array text per column.
QVariantList columnArrays(const QVariantList &values, int columns)
{
    const qsizetype rows = values.size() / columns;
    QVariantList arrays;
    arrays.reserve(columns);
    for (int c = 0; c < columns; ++c) {
        QString array(QLatin1Char('{'));
        for (qsizetype r = 0; r < rows; ++r) {
            if (r)
                array += QLatin1Char(',');
            appendArrayElement(array, values.at(r * columns + c));
        }
        array += QLatin1Char('}');
        arrays << array;
    }
    return arrays;
}

} // namespace

struct ExcelImport::References {
    struct Department {
        QVariant id;
        QVariant lvCode;
    };
    // By Code, the department taken by default first: a number is shared by a root and its
    // first child, and may be by departments under different roots.
    QHash<QString, QList<Department>> departments;
    // Where a number is shared: the department of each staff member already stored, by Code.
    QHash<QString, QString> staffDepartment;
    QHash<QString, QList<QVariant>> staff;    // Ids by Code, the one taken by default first
    // Where a staff number is shared: the staff member of each contract already stored, by HTBH.
    QHash<QString, QString> contractStaffer;

    // The department of a sheet's staff row: the one the staff member is in already when the
    // number names it, else the default. Null when the number names none; an empty number
    // names none even where a department has an empty Code.
    const Department *department(const QString &code, const QString &stafferCode) const
    {
        if (code.isEmpty())
            return nullptr;
        const auto it = departments.constFind(code);
        if (it == departments.cend())
            return nullptr;
        if (it->size() > 1) {
            const QString current = staffDepartment.value(stafferCode);
            for (const Department &d : *it)
                if (!current.isEmpty() && d.id.toString() == current)
                    return &d;
        }
        return &it->constFirst();
    }
    // The staff member of a sheet's contract row, chosen the same way.
    const QVariant *staffer(const QString &code, const QString &htbh) const
    {
        if (code.isEmpty())
            return nullptr;
        const auto it = staff.constFind(code);
        if (it == staff.cend())
            return nullptr;
        if (it->size() > 1) {
            const QString current = contractStaffer.value(htbh);
            for (const QVariant &id : *it)
                if (!current.isEmpty() && id.toString() == current)
                    return &id;
        }
        return &it->constFirst();
    }
};

ExcelImport::ExcelImport(const ImportTable &table, const Sheet &sheet, const QHash<QString, int> &columns,
                         const QLocale &locale)
    : m_table(table), m_sheet(sheet), m_locale(locale)
{
    for (const ImportField &f : table.fields) {
        Plan p;
        p.column = qMax(0, columns.value(f.name.toLower(), 0));
        p.nullWhenEmpty = f.name.compare(QLatin1String("PLvCode"), Qt::CaseInsensitive) == 0;
        p.wholeNumber = isWholeNumberField(table, f.name);
        m_plan.push_back(p);
    }
}

QString ExcelImport::cellText(const Sheet &sheet, int column, int row, const QLocale &locale)
{
    if (column < 0 || row < 0)
        return {};
    const Cell &cell = sheet.cell(row, column);
    // General and "@" show a text as it is: the common case, spared the format's reading.
    if (cell.kind() == Cell::Text && cell.formatString().isEmpty() && (cell.formatId() == 0 || cell.formatId() == 49))
        return cell.value().toString();
    return CellText::displayed(cell, locale);
}

std::optional<QDate> ExcelImport::parseDate(const QString &input, const QLocale &locale)
{
    QString text = input.trimmed();
    // A date-and-time reads "date time": the day is what the field keeps.
    static const QRegularExpression timePart(QStringLiteral("\\s+\\d{1,2}:\\d{2}(:\\d{2}(\\.\\d+)?)?(\\s*[AaPp][Mm])?$"));
    text.remove(timePart);
    text = text.trimmed();
    if (text.isEmpty())
        return std::nullopt;

    QStringList formats{locale.dateFormat(QLocale::ShortFormat)};
    for (const char *f : {"yyyy-M-d", "yyyy/M/d", "yyyy.M.d", "yyyyMMdd", "yyyy年M月d日"})
        formats << QString::fromUtf8(f);
    for (const QString &format : formats) {
        QDate date = QDate::fromString(text, format);
        if (!date.isValid())
            continue;
        // Two-digit years as Excel reads them: 00-29 this century, 30-99 the last.
        if (!format.contains(QLatin1String("yyyy")) && format.contains(QLatin1String("yy"))) {
            const int yy = date.year() % 100;
            date = date.addYears((yy < 30 ? 2000 + yy : 1900 + yy) - date.year());
        }
        return date;
    }
    return std::nullopt;
}

int ExcelImport::indexOf(const QString &field) const
{
    for (qsizetype i = 0; i < m_table.fields.size(); ++i)
        if (m_table.fields.at(i).name.compare(field, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

QString ExcelImport::text(int field, int row) const
{
    const int c = field >= 0 ? m_plan[field].column : 0;
    return c ? cellText(m_sheet, c - 1, row, m_locale) : QString();
}

std::optional<QVariant> ExcelImport::value(int field, int row) const
{
    const Plan &plan = m_plan[field];
    static const Cell none;
    const Cell &cell = plan.column ? m_sheet.cell(row, plan.column - 1) : none;
    switch (m_table.fields.at(field).kind) {
    case ImportValueKind::Text: {
        const QString t = text(field, row);
        // A root department has no parent code: null, never the empty text, so the tree keeps it a root.
        if (t.isEmpty() && plan.nullWhenEmpty)
            return QVariant(QMetaType(QMetaType::QString));
        // An empty cell is the empty text, not null: a null QString would be bound as NULL.
        return QVariant(t.isEmpty() ? QStringLiteral("") : t);
    }
    case ImportValueKind::Date: {
        if (cell.kind() == Cell::DateTime)
            return QVariant(cell.value().toDateTime().date());
        const QString t = text(field, row).trimmed();
        if (t.isEmpty())
            return QVariant(QMetaType(QMetaType::QDate));
        if (const auto d = parseDate(t, m_locale))
            return QVariant(*d);
        return std::nullopt;
    }
    case ImportValueKind::Number: {
        double v = 0;
        if (cell.kind() == Cell::Number) {
            v = cell.value().toDouble();
        } else {
            const QString t = text(field, row).trimmed();
            if (!t.isEmpty()) {
                bool ok = false;
                v = QLocale::c().toDouble(t, &ok);
                if (!ok)
                    v = m_locale.toDouble(t, &ok);   // with the locale's group separators
                if (!ok)
                    return std::nullopt;
            }
        }
        if (!std::isfinite(v) || std::fabs(v) >= 1e15)
            return std::nullopt;
        if (plan.wholeNumber) {
            if (v != std::floor(v) || std::fabs(v) > 2147483647.0)
                return std::nullopt;
            return QVariant(int(v));
        }
        return QVariant(v);
    }
    }
    return std::nullopt;
}

QString ExcelImport::rowMessage(int row, int column, const QString &ending) const
{
    return QStringLiteral("第%1行，第%2").arg(row + 1).arg(column) + ending;
}

ExcelImport::References ExcelImport::loadReferences(Database &db) const
{
    References refs;
    bool shared = false;
    if (isStaff(m_table)) {
        // A number shared by several departments: the operator's own subtree first, then the
        // lowest level code.
        QSqlQuery q = db.exec(QStringLiteral("select Id, LvCode, Code from H_Depart order by LvCode"));
        const QString subtree = OperatorDeptLvCode;
        QHash<QString, int> ownCount;   // of the own subtree's, at the head of each list
        while (q.next()) {
            const QString code = q.value(2).toString();
            const QString lvCode = q.value(1).toString();
            QList<References::Department> &list = refs.departments[code];
            shared = shared || !list.isEmpty();
            const References::Department d{q.value(0), q.value(1)};
            if (lvCode.startsWith(subtree))
                list.insert(ownCount[code]++, d);
            else
                list.append(d);
        }
        if (shared) {
            q = db.exec(QStringLiteral("select Code, DeptId from H_Staffer where DeptId is not null order by Id"));
            while (q.next()) {
                const QString code = q.value(0).toString();
                if (!refs.staffDepartment.contains(code))
                    refs.staffDepartment.insert(code, q.value(1).toString());
            }
        }
    } else if (isContracts(m_table)) {
        QSqlQuery q = db.exec(QStringLiteral("select Id, Code from H_Staffer order by Id"));
        while (q.next()) {
            QList<QVariant> &ids = refs.staff[q.value(1).toString()];
            shared = shared || !ids.isEmpty();
            ids.append(q.value(0));
        }
        if (shared) {
            q = db.exec(QStringLiteral("select HTBH, StafferId from H_HTGL where StafferId is not null order by Id"));
            while (q.next()) {
                const QString htbh = q.value(0).toString();
                if (!refs.contractStaffer.contains(htbh))
                    refs.contractStaffer.insert(htbh, q.value(1).toString());
            }
        }
    }
    return refs;
}

ExcelImport::CheckResult ExcelImport::check(Database &db, const Progress &progress) const
{
    const References refs = loadReferences(db);
    const int n = m_sheet.usedRowCount();
    CheckResult result;
    result.dataRowCount = n;
    if (progress)
        progress(0);

    const int key = indexOf(m_table.key);
    int reference = -1;
    QList<int> checked;   // dates, then numbers, in the table's order
    for (qsizetype i = 0; i < m_table.fields.size(); ++i) {
        if (isSheetOnly(m_table.fields.at(i).name))
            reference = int(i);
    }
    for (const ImportValueKind kind : {ImportValueKind::Date, ImportValueKind::Number})
        for (qsizetype i = 0; i < m_table.fields.size(); ++i)
            if (m_table.fields.at(i).kind == kind)
                checked << int(i);
    const int keyColumn = m_plan[key].column;

    // The row where each key first stands: a later row with the same key is the repeat.
    QHash<QString, int> firstRow;
    for (int r = 1; r < n; ++r) {
        const QString k = text(key, r);
        if (!k.isEmpty() && !firstRow.contains(k))
            firstRow.insert(k, r);
    }

    const auto fail = [&](const QString &message) {
        result.valid = false;
        result.message = message;
        return result;
    };
    for (int r = n - 1; r >= 1; --r) {
        const QString k = text(key, r);
        if (k.isEmpty()) {
            if (r == result.dataRowCount - 1) {
                --result.dataRowCount;
                continue;
            }
            return fail(rowMessage(r, keyColumn, m_table.emptyKeyMessage));
        }
        if (firstRow.value(k) != r)
            return fail(rowMessage(r, keyColumn, QStringLiteral("列效验失败！") + caption(m_table, m_table.key) + QStringLiteral("重复！")));
        if (reference >= 0) {
            const int c = m_plan[reference].column;
            const QString code = text(reference, r);
            if (isContracts(m_table)) {
                if (code.isEmpty())
                    return fail(rowMessage(r, c, QStringLiteral("列效验失败！职工编号不可为空！")));
                if (!refs.staffer(code, k))
                    return fail(rowMessage(r, c, QStringLiteral("列效验失败！职工编号不存在！")));
            } else if (!refs.department(code, k)) {
                return fail(rowMessage(r, c, QStringLiteral("列效验失败！部门编号不存在！")));
            }
        }
        for (const int i : checked) {
            if (value(i, r))
                continue;
            const ImportField &f = m_table.fields.at(i);
            const QString what = f.kind == ImportValueKind::Date ? f.dateCaption : caption(m_table, f.name);
            return fail(rowMessage(r, m_plan[i].column, QStringLiteral("列效验失败！") + what + QStringLiteral("格式错误！")));
        }
        if (progress)
            progress((n - r) * 100 / n);
    }
    result.valid = true;
    return result;
}

std::optional<ExcelImport::Failure> ExcelImport::import(Database &db, int dataRowCount, const Progress &progress) const
{
    if (dataRowCount < 2)
        return std::nullopt;
    const int lastColumn = m_sheet.usedColumnCount();
    const bool staff = isStaff(m_table);
    const bool contracts = isContracts(m_table);
    const auto rowFailure = [](int row) { return Failure{QStringLiteral("第%1行导入失败！").arg(row + 1), false}; };

    // Columns of the staging row, and of the target on insert and on update.
    QStringList staging;
    QStringList inserted;
    QStringList updated;
    if (m_table.newId) {
        staging << QStringLiteral("id");
        inserted << QStringLiteral("id");
    }
    for (qsizetype i = 0; i < m_table.fields.size(); ++i) {
        const ImportField &f = m_table.fields.at(i);
        staging << f.name;
        if (isSheetOnly(f.name))
            continue;
        inserted << f.name;
        const int c = m_plan[i].column;
        if (f.name != m_table.key && c >= 1 && c <= lastColumn)
            updated << f.name;
    }
    if (staff) {
        staging << QStringLiteral("PYJM") << QStringLiteral("DeptId") << QStringLiteral("DeptLvCode");
        inserted << QStringLiteral("PYJM") << QStringLiteral("DeptId") << QStringLiteral("DeptLvCode");
        if (updated.contains(QStringLiteral("Name")))
            updated << QStringLiteral("PYJM");
        updated << QStringLiteral("DeptId") << QStringLiteral("DeptLvCode");
    }
    if (contracts) {
        staging << QStringLiteral("StafferId");
        inserted << QStringLiteral("StafferId");
        updated << QStringLiteral("StafferId");
    }

    const int nameField = indexOf(QStringLiteral("Name"));
    const int keyField = indexOf(m_table.key);
    int reference = -1;
    for (qsizetype i = 0; i < m_table.fields.size(); ++i)
        if (isSheetOnly(m_table.fields.at(i).name))
            reference = int(i);
    const int fieldCount = int(m_table.fields.size());

    std::optional<Transaction> transaction;
    References refs;
    try {
        transaction.emplace(db);
        lockImports(db, m_table);
        db.execute(QStringLiteral("delete from ") + m_table.staging);
        refs = loadReferences(db);
    } catch (const DbError &e) {
        return Failure{e.message(), true};
    }
    if (progress)
        progress(0);

    // One row's values in the order of the staging columns; false when a cell does not read
    // as its field's kind or a reference finds nothing.
    const auto rowValues = [&](int row, QVariantList &values) {
        if (m_table.newId)
            values << NewId();
        for (int i = 0; i < fieldCount; ++i) {
            const std::optional<QVariant> v = value(i, row);
            if (!v)
                return false;
            values << *v;
        }
        if (staff) {
            values << PinyinInitials(text(nameField, row));
            const References::Department *dept = refs.department(text(reference, row), text(keyField, row));
            if (!dept)
                return false;
            values << dept->id << dept->lvCode;
        }
        if (contracts) {
            const QVariant *staffer = refs.staffer(text(reference, row), text(keyField, row));
            if (!staffer)
                return false;
            values << *staffer;
        }
        return true;
    };
    const QString insertRow = [&] {
        QStringList marks;
        for (qsizetype i = 0; i < staging.size(); ++i)
            marks << QStringLiteral("?");
        return QStringLiteral("insert into %1(%2) values(%3)")
            .arg(m_table.staging, staging.join(QLatin1Char(',')), marks.join(QLatin1Char(',')));
    }();
    // On the server every row is a round trip: there the rows go a thousand at a time, each
    // column as one array of its type, which the server unnests into rows.
    const int perStatement = db.isServer() ? 1000 : 1;
    const QString insertRows = [&] {
        QStringList arrays;
        for (const QString &column : staging)
            arrays << QStringLiteral("cast(? as %1[])").arg(serverType(m_table.staging, column));
        return QStringLiteral("insert into %1(%2) select * from unnest(%3)")
            .arg(m_table.staging, staging.join(QLatin1Char(',')), arrays.join(QLatin1Char(',')));
    }();

    int row = 1;
    int chunkEnd = 0;   // the rows of the statement that failed: [row, chunkEnd)
    bool staged = false;
    try {
        std::optional<QSqlQuery> single;
        QVariantList values;
        for (; row < dataRowCount; row = chunkEnd) {
            chunkEnd = qMin(dataRowCount, row + perStatement);
            values.clear();
            for (int r = row; r < chunkEnd; ++r) {
                if (!rowValues(r, values))
                    return rowFailure(r);
            }
            if (perStatement > 1) {
                db.execute(insertRows, columnArrays(values, int(staging.size())));
            } else {
                if (!single)
                    single = db.prepare(insertRow);
                db.run(*single, values);
            }
            if (progress)
                progress((chunkEnd - 1) * 100 / dataRowCount);
        }
        staged = true;

        // The server plans the merge from its statistics, which know nothing yet of the rows
        // just staged (nor, right after a large import, of the target's new rows): without
        // them it pairs every staged row with every target row. The merge joins on the key
        // alone, so the key is all the analysis samples; the staged rows stay unseen by others.
        if (db.isServer()) {
            db.execute(QStringLiteral("analyze %1 (%2)").arg(m_table.staging, m_table.key));
            db.execute(QStringLiteral("analyze %1 (%2)").arg(m_table.table, m_table.key));
        }

        // Merge: the rows whose key is there take the sheet's values, the others are added.
        const QString &key = m_table.key;
        if (!updated.isEmpty()) {
            QStringList sets;
            for (const QString &f : updated)
                sets << QStringLiteral("%1=b.%1").arg(f);
            db.execute(QStringLiteral("update %1 as a set %2 from %3 b where a.%4=b.%4")
                           .arg(m_table.table, sets.join(QLatin1Char(',')), m_table.staging, key));
        }
        QStringList selected;
        for (const QString &f : inserted)
            selected << QStringLiteral("b.") + f;
        db.execute(QStringLiteral("insert into %1(%2) select %3 from %4 b left join %1 a on b.%5=a.%5 where a.%5 is null")
                       .arg(m_table.table, inserted.join(QLatin1Char(',')), selected.join(QLatin1Char(',')),
                            m_table.staging, key));
        db.execute(QStringLiteral("delete from ") + m_table.staging);
        transaction->commit();
    } catch (const DbError &) {
        transaction.reset();   // rolled back
        if (staged)
            return rowFailure(dataRowCount);
        // A statement of several rows failed: the row that fails alone is the one to name.
        // Staged rows meet no constraint of each other, so each is tried by itself.
        try {
            Transaction probe(db);
            QSqlQuery single = db.prepare(insertRow);
            QVariantList values;
            for (int r = row; r < chunkEnd; ++r) {
                values.clear();
                rowValues(r, values);
                try {
                    db.run(single, values);
                } catch (const DbError &) {
                    return rowFailure(r);
                }
            }
        } catch (const DbError &) {
        }
        return rowFailure(row);
    }
    if (progress)
        progress(100);
    return std::nullopt;
}
