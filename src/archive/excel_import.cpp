#include "excel_import.h"

#include "cell_text.h"
#include "database.h"
#include "id_generator.h"
#include "level_codes.h"
#include "program_globals.h"
#include "schema_tables.h"
#include "sheet.h"
#include "text_helpers.h"

#include <QRegularExpression>
#include <QSet>
#include <QSqlQuery>

#include <algorithm>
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

bool isDepartments(const ImportTable &t)
{
    return t.table == QLatin1String("H_Depart");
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
    QString scope;   // the operator's subtree: level codes that start so; empty: all
    bool inScope(const QVariant &lvCode) const
    {
        return scope.isEmpty() || (!lvCode.isNull() && lvCode.toString().startsWith(scope));
    }

    struct Department {
        QVariant id;
        QVariant lvCode;
        QString name;
    };
    QHash<QString, QList<Department>> departments;   // by Code, in LvCode order (staff)

    // A stored row of the target, or a staff member a contract names.
    struct Stored {
        QVariant id;
        QString owner;     // staff: DeptId; contracts: StafferId
        QVariant lvCode;   // where it lies: its own code, its department's, its staff member's
        bool root = false; // a department without a parent
    };
    QHash<QString, QList<Stored>> targets;   // by the key
    QHash<QString, QList<Stored>> staff;     // by Code (contracts)
};

struct ExcelImport::RowCheck {
    QString message;         // a failure that stops the check; empty: none
    bool outOfScope = false; // refused: it would change what lies outside the operator's subtree
    QVariant targetId;       // the stored row the key names (staff); null: a new one
    QVariant referenceId;    // the department (staff) or staff member (contracts)
    QVariant referenceLvCode;
};

ExcelImport::ExcelImport(const ImportTable &table, const Sheet &sheet, const QHash<QString, int> &columns,
                         const QLocale &locale)
    : m_table(table), m_sheet(sheet), m_locale(locale)
{
    for (const ImportField &f : table.fields) {
        Plan p;
        p.column = qMax(0, columns.value(f.name.toLower(), 0));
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
        // An empty cell is null, as an empty field is in the windows: an export imported back
        // leaves every row as it was (and a root department stays a root).
        const QString t = text(field, row);
        return t.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(t);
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
            if (t.isEmpty())
                return QVariant(QMetaType(plan.wholeNumber ? QMetaType::Int : QMetaType::Double));
            bool ok = false;
            v = QLocale::c().toDouble(t, &ok);
            if (!ok)
                v = m_locale.toDouble(t, &ok);   // with the locale's group separators
            if (!ok)
                return std::nullopt;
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
    refs.scope = OperatorDeptLvCode;
    const auto stored = [](QSqlQuery &q, QHash<QString, QList<References::Stored>> &into) {
        // key, Id, owner, level code, root
        while (q.next())
            into[q.value(0).toString()].append({q.value(1), q.value(2).toString(), q.value(3), q.value(4).toInt() != 0});
    };
    if (isStaff(m_table)) {
        QSqlQuery q = db.exec(QStringLiteral("select Id, LvCode, Code, Name from H_Depart order by LvCode"));
        while (q.next())
            refs.departments[q.value(2).toString()].append({q.value(0), q.value(1), q.value(3).toString()});
        // A staff member lies where his department is now; without one, where his row says.
        q = db.exec(QStringLiteral("select a.Code, a.Id, a.DeptId, coalesce(d.LvCode, a.DeptLvCode), 0 "
                                   "from H_Staffer a left join H_Depart d on d.Id=a.DeptId"));
        stored(q, refs.targets);
    } else if (isContracts(m_table)) {
        QSqlQuery q = db.exec(QStringLiteral("select a.Code, a.Id, a.DeptId, coalesce(d.LvCode, a.DeptLvCode), 0 "
                                             "from H_Staffer a left join H_Depart d on d.Id=a.DeptId order by a.Id"));
        stored(q, refs.staff);
        // A contract lies where its staff member does; one of nobody lies nowhere.
        q = db.exec(QStringLiteral("select c.HTBH, c.Id, c.StafferId, coalesce(d.LvCode, a.DeptLvCode), 0 "
                                   "from H_HTGL c left join H_Staffer a on a.Id=c.StafferId "
                                   "left join H_Depart d on d.Id=a.DeptId"));
        stored(q, refs.targets);
    } else {
        QSqlQuery q = db.exec(QStringLiteral("select LvCode, Id, '', LvCode, case when PLvCode is null then 1 else 0 end "
                                             "from H_Depart"));
        stored(q, refs.targets);
    }
    return refs;
}

ExcelImport::RowCheck ExcelImport::checkRow(const References &refs, int row, const QHash<QString, int> &firstRow) const
{
    RowCheck result;
    const auto fail = [&](int column, const QString &ending) {
        result.message = rowMessage(row, column, QStringLiteral("列效验失败！") + ending);
        return result;
    };
    const auto outside = [&] {
        result.outOfScope = true;
        return result;
    };
    const int key = indexOf(m_table.key);
    const int keyColumn = m_plan[key].column;
    const QString k = text(key, row);
    if (k.isEmpty()) {
        result.message = rowMessage(row, keyColumn, m_table.emptyKeyMessage);
        return result;
    }
    const QString keyCaption = caption(m_table, m_table.key);
    if (firstRow.value(k) != row)
        return fail(keyColumn, keyCaption + QStringLiteral("重复！"));
    // One row changes one stored row: a key held twice would change both.
    const QList<References::Stored> stored = refs.targets.value(k);
    if (stored.size() > 1)
        return fail(keyColumn, QStringLiteral("数据库中已有多条%1为“%2”的记录！").arg(keyCaption, k));
    if (!stored.isEmpty()) {
        if (!refs.inScope(stored.first().lvCode))
            return outside();
        result.targetId = stored.first().id;
    }

    if (isDepartments(m_table)) {
        if (!refs.inScope(k))
            return outside();
        if (!IsLevelCode(k))
            return fail(keyColumn, QStringLiteral("层次号码格式错误！"));
        const int parentField = indexOf(QStringLiteral("PLvCode"));
        const int parentColumn = m_plan[parentField].column;
        const QString parent = text(parentField, row);
        if (parent.isEmpty()) {
            // A root: of one step, or one the database holds as a root already (the root an
            // operator of a longer code made), or the operator's own code.
            const bool storedRoot = !stored.isEmpty() && stored.first().root;
            if (k.size() > 2 && !storedRoot && k != refs.scope)
                return fail(parentColumn ? parentColumn : keyColumn, QStringLiteral("父层次号与层次号码不符！"));
        } else if (parent != ParentLvCode(k)) {
            return fail(parentColumn, QStringLiteral("父层次号与层次号码不符！"));
        } else if (!refs.targets.contains(parent) && !firstRow.contains(parent)) {
            return fail(parentColumn, QStringLiteral("上级部门不存在！"));
        }
    } else if (isStaff(m_table)) {
        const int field = indexOf(QStringLiteral("DeptCode"));
        const int column = m_plan[field].column;
        const QString code = text(field, row);
        QList<References::Department> candidates = code.isEmpty() ? QList<References::Department>()
                                                                   : refs.departments.value(code);
        if (candidates.isEmpty())
            return fail(column, QStringLiteral("部门编号不存在！"));
        // A number shared by several departments (a root and its first child share one, trees
        // under other roots may too): those of the operator's subtree, then the one the sheet
        // names, then the one the staff member is in already.
        const auto narrow = [&candidates](const auto &keep) {
            QList<References::Department> kept;
            for (const References::Department &d : std::as_const(candidates))
                if (keep(d))
                    kept << d;
            if (!kept.isEmpty())
                candidates = kept;
        };
        const auto inScope = [&refs](const References::Department &d) { return refs.inScope(d.lvCode); };
        if (std::none_of(candidates.cbegin(), candidates.cend(), inScope))
            return outside();
        narrow(inScope);
        if (candidates.size() > 1) {
            const QString name = text(indexOf(QStringLiteral("DeptName")), row).trimmed();
            if (!name.isEmpty())
                narrow([&name](const References::Department &d) { return d.name.trimmed() == name; });
        }
        if (candidates.size() > 1 && !stored.isEmpty()) {
            const QString current = stored.first().owner;
            narrow([&current](const References::Department &d) { return d.id.toString() == current; });
        }
        if (candidates.size() > 1) {
            QStringList names;
            for (const References::Department &d : std::as_const(candidates))
                names << d.name;
            // Departments of one name under different roots: told apart by their level codes.
            if (QSet<QString>(names.cbegin(), names.cend()).size() < names.size())
                for (qsizetype i = 0; i < names.size(); ++i)
                    names[i] += QStringLiteral("（%1）").arg(candidates.at(i).lvCode.toString());
            return fail(column, QStringLiteral("部门编号“%1”对应多个部门（%2），无法确定！").arg(code, names.join(QStringLiteral("、"))));
        }
        result.referenceId = candidates.first().id;
        result.referenceLvCode = candidates.first().lvCode;
    } else if (isContracts(m_table)) {
        const int field = indexOf(QStringLiteral("StafferCode"));
        const int column = m_plan[field].column;
        const QString code = text(field, row);
        if (code.isEmpty())
            return fail(column, QStringLiteral("职工编号不可为空！"));
        const QList<References::Stored> people = refs.staff.value(code);
        if (people.isEmpty())
            return fail(column, QStringLiteral("职工编号不存在！"));
        const References::Stored *person = people.size() == 1 ? &people.first() : nullptr;
        // A number held by several staff members: the contract keeps the one of them it has.
        if (!person && !stored.isEmpty())
            for (const References::Stored &p : people)
                if (p.id.toString() == stored.first().owner)
                    person = &p;
        if (!person)
            return fail(column, QStringLiteral("数据库中已有多条职工编号为“%1”的记录！").arg(code));
        if (!refs.inScope(person->lvCode))
            return outside();
        result.referenceId = person->id;
        result.referenceLvCode = person->lvCode;
    }

    for (qsizetype i = 0; i < m_table.fields.size(); ++i) {
        const ImportField &f = m_table.fields.at(i);
        if (f.kind == ImportValueKind::Text || value(int(i), row))
            continue;
        const QString what = f.kind == ImportValueKind::Date ? f.dateCaption : caption(m_table, f.name);
        return fail(m_plan[i].column, what + QStringLiteral("格式错误！"));
    }
    return result;
}

ExcelImport::CheckResult ExcelImport::validate(const References &refs, int rowCount, std::vector<RowCheck> *rows,
                                               const Progress &progress) const
{
    CheckResult result;
    result.dataRowCount = rowCount;
    const int key = indexOf(m_table.key);

    // The row where each key first stands: a later row with the same key is the repeat.
    QHash<QString, int> firstRow;
    for (int r = 1; r < rowCount; ++r) {
        const QString k = text(key, r);
        if (!k.isEmpty() && !firstRow.contains(k))
            firstRow.insert(k, r);
    }
    if (rows)
        rows->assign(size_t(qMax(rowCount, 0)), RowCheck());

    // Bottom up: the failure told is the lowest. Rows outside the operator's subtree are all
    // named together, when nothing else failed.
    QList<int> outside;
    for (int r = rowCount - 1; r >= 1; --r) {
        RowCheck check = checkRow(refs, r, firstRow);
        if (!check.message.isEmpty()) {
            result.message = check.message;
            return result;
        }
        if (check.outOfScope)
            outside.prepend(r);
        if (rows)
            (*rows)[size_t(r)] = std::move(check);
        if (progress)
            progress((rowCount - r) * 100 / rowCount);
    }
    if (!outside.isEmpty()) {
        constexpr int named = 100;
        QStringList items;
        for (const int r : std::as_const(outside).mid(0, named))
            items << QStringLiteral("第%1行（%2%3）").arg(r + 1).arg(caption(m_table, m_table.key), text(key, r));
        QString list = items.join(QStringLiteral("、"));
        if (outside.size() > named)
            list += QStringLiteral("等，共%1行").arg(outside.size());
        result.message = QStringLiteral("以下各行不在您管辖的部门范围内，不能导入！\n") + list;
        return result;
    }
    result.valid = true;
    return result;
}

bool ExcelImport::isBlankRow(int row) const
{
    // Only the columns the import reads count: a running number left in a template's spare
    // rows is no data.
    for (qsizetype i = 0; i < m_table.fields.size(); ++i)
        if (!text(int(i), row).isEmpty())
            return false;
    return true;
}

ExcelImport::CheckResult ExcelImport::check(Database &db, const Progress &progress) const
{
    const References refs = loadReferences(db);
    if (progress)
        progress(0);
    // Rows at the bottom that show nothing the import reads take no part; a row that shows
    // anything is checked, so a row with a name but no number is refused wherever it stands.
    int n = m_sheet.usedRowCount();
    while (n > 1 && isBlankRow(n - 1))
        --n;
    return validate(refs, n, nullptr, progress);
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
    QList<int> stagedFields;
    for (qsizetype i = 0; i < m_table.fields.size(); ++i) {
        const ImportField &f = m_table.fields.at(i);
        if (!f.staged)
            continue;
        stagedFields << int(i);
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
    // What a merged column takes: the staged value, but a staff member's level code is his
    // department's as the database holds it when the merge runs, whatever it was when read.
    const auto source = [](const QString &column) {
        if (column == QLatin1String("DeptLvCode"))
            return QStringLiteral("(select d.LvCode from H_Depart d where d.Id=b.DeptId)");
        return QStringLiteral("b.") + column;
    };

    const int nameField = indexOf(QStringLiteral("Name"));
    const int keyField = indexOf(m_table.key);

    std::optional<Transaction> transaction;
    References refs;
    std::vector<RowCheck> checks;
    QVariant session;   // the server's process of this connection: another one after a reconnect
    // A failure that came of a lost connection is told as such: the database has it in no part.
    const auto lost = [&](const DbError &e) -> std::optional<Failure> {
        if (e.isConnectionLost())
            return Failure{QStringLiteral("导入失败！\n") + e.message(), true};
        if (!db.isServer() || !session.isValid())
            return std::nullopt;
        try {
            if (db.scalar(QStringLiteral("select pg_backend_pid()")) == session)
                return std::nullopt;
        } catch (const DbError &again) {
            return Failure{QStringLiteral("导入失败！\n") + DbError::connectionLost(again.driverText()).message(), true};
        }
        return Failure{QStringLiteral("导入失败！\n") + DbError::connectionLost(e.driverText()).message(), true};
    };
    try {
        transaction.emplace(db);
        if (db.isServer())
            session = db.scalar(QStringLiteral("select pg_backend_pid()"));
        lockImports(db, m_table);
        db.execute(QStringLiteral("delete from ") + m_table.staging);
        refs = loadReferences(db);
    } catch (const DbError &e) {
        transaction.reset();
        if (auto failure = lost(e))
            return failure;
        return Failure{e.message(), true};
    }
    // Checked again with what the database holds inside this transaction: another operator may
    // have changed it since the check.
    const CheckResult checked = validate(refs, dataRowCount, &checks);
    if (!checked.valid)
        return Failure{checked.message, false};
    if (progress)
        progress(0);

    // One row's values in the order of the staging columns; false when a cell does not read
    // as its field's kind.
    const auto rowValues = [&](int row, QVariantList &values) {
        const RowCheck &check = checks[size_t(row)];
        if (m_table.newId)
            values << (staff && !check.targetId.isNull() ? check.targetId : QVariant(NewId()));
        for (const int i : stagedFields) {
            const std::optional<QVariant> v = value(i, row);
            if (!v)
                return false;
            values << *v;
        }
        if (staff) {
            const QString initials = PinyinInitials(text(nameField, row));
            values << (initials.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(initials));
            values << check.referenceId << check.referenceLvCode;
        }
        if (contracts)
            values << check.referenceId;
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

    // Merge: the rows whose key is there take the sheet's values, the others are added. A staff
    // row goes to the one staff member it was checked against, by his Id.
    const QString &key = m_table.key;
    const QString match = staff ? QStringLiteral("a.Id=b.id") : QStringLiteral("a.%1=b.%1").arg(key);
    QStringList merge;
    if (!updated.isEmpty()) {
        QStringList sets;
        for (const QString &f : updated)
            sets << QStringLiteral("%1=%2").arg(f, source(f));
        merge << QStringLiteral("update %1 as a set %2 from %3 b where %4")
                     .arg(m_table.table, sets.join(QLatin1Char(',')), m_table.staging, match);
    }
    QStringList selected;
    for (const QString &f : inserted)
        selected << source(f);
    merge << QStringLiteral("insert into %1(%2) select %3 from %4 b left join %1 a on b.%5=a.%5 where a.%5 is null")
                 .arg(m_table.table, inserted.join(QLatin1Char(',')), selected.join(QLatin1Char(',')), m_table.staging, key);
    // A key that now stands twice: another operator stored it since the check (a staff member
    // also when the row found neither its staff member nor room for a new one).
    QString twice = QStringLiteral("select a.%1 from %2 a join %3 b on a.%1=b.%1 group by a.%1 having count(*) > 1")
                        .arg(key, m_table.table, m_table.staging);
    if (staff)
        twice += QStringLiteral(" union select b.Code from H_Staffer_Temp b left join H_Staffer a on a.Id=b.id where a.Id is null");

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
        for (const QString &statement : std::as_const(merge))
            db.execute(statement);
        QSqlQuery doubled = db.exec(twice);
        if (doubled.next()) {
            const QString k = doubled.value(0).toString();
            transaction.reset();
            for (int r = 1; r < dataRowCount; ++r)
                if (text(keyField, r) == k)
                    return Failure{rowMessage(r, m_plan[keyField].column,
                                              QStringLiteral("列效验失败！数据库中已有多条%1为“%2”的记录！")
                                                  .arg(caption(m_table, key), k)),
                                   false};
            return rowFailure(dataRowCount - 1);
        }
        db.execute(QStringLiteral("delete from ") + m_table.staging);
        transaction->commit();
    } catch (const DbError &e) {
        transaction.reset();   // rolled back
        if (auto failure = lost(e))
            return failure;
        // The row that fails alone is the one to name: each row is staged, and merged when the
        // merge failed, by itself, after the rows above it.
        try {
            Transaction probe(db);
            QSqlQuery single = db.prepare(insertRow);
            QVariantList values;
            for (int r = staged ? 1 : row; r < (staged ? dataRowCount : chunkEnd); ++r) {
                values.clear();
                rowValues(r, values);
                try {
                    if (staged)
                        db.execute(QStringLiteral("delete from ") + m_table.staging);
                    db.run(single, values);
                    if (staged)
                        for (const QString &statement : std::as_const(merge))
                            db.execute(statement);
                } catch (const DbError &) {
                    return rowFailure(r);
                }
            }
        } catch (const DbError &) {
        }
        if (staged)
            return Failure{QStringLiteral("导入失败！\n") + e.message(), false};
        return rowFailure(row);
    }
    if (progress)
        progress(100);
    return std::nullopt;
}
