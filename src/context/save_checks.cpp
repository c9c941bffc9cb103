/*
 * Checks a save makes inside its transaction, each querying H_Depart or H_Staffer. Department
 * codes are refreshed before the rows are sent, and rows that set a vanished department refuse the
 * save; staff numbers and the existence of staff members are tested with count or lookup queries.
 * The refusal tests look only at rows pending as inserted or modified. Refusals are DbError save
 * refusals built from the message functions here, thrown by every check except StaffNumberRefusal,
 * which returns one.
 */
#include "save_checks.h"

#include "data_set.h"
#include "sql_dialect.h"

#include <QHash>
#include <QSet>
#include <QSqlQuery>

namespace {

// Deleted rows write nothing, so no refusal test looks at them.
bool isWritten(DataSet::RowStatus status)
{
    return status == DataSet::RowStatus::Inserted || status == DataSet::RowStatus::Modified;
}

// A field the row was given since it was read (always so for an added row).
bool changedField(const DataSet &set, int bookmark, const QString &field)
{
    if (set.rowStatus(bookmark) == DataSet::RowStatus::Inserted)
        return true;
    // Compared as text, so a number read as 5 and set to the text "5" counts as unchanged, as do a
    // null and an empty value.
    return set.row(bookmark).value(field).toString() != set.oldValueAt(bookmark, field).toString();
}

QHash<QString, QString> currentDeptCodes(Database &db)
{
    QHash<QString, QString> codes;
    // One query reads every department's Id and current level code; the dialect's lockShared
    // suffix is what, on a server, keeps them from being re-coded until the save ends.
    QSqlQuery q = db.exec(QStringLiteral("select Id, LvCode from H_Depart") + SqlDialect(db).lockShared());
    while (q.next())
        codes.insert(q.value(0).toString(), q.value(1).toString());
    return codes;
}

// The added rows and those whose number changed, with their numbers.
QList<std::pair<int, QString>> numbersWritten(const DataSet &staff)
{
    QList<std::pair<int, QString>> out;
    for (const int bookmark : staff.pendingBookmarks()) {
        if (!isWritten(staff.rowStatus(bookmark)) || !changedField(staff, bookmark, QStringLiteral("Code")))
            continue;
        const QString code = staff.row(bookmark).value(QStringLiteral("Code")).toString();
        // Rows without a number are left out, so they never clash with each other.
        if (!code.isEmpty())
            out.append({bookmark, code});
    }
    return out;
}

} // namespace

QString StaffNumberTakenText(const QString &code)
{
    return QStringLiteral("职员编号“%1”已有其他职员使用。").arg(code);
}

QString DeptGoneText(const QString &deptName)
{
    return QStringLiteral("部门“%1”已被删除。").arg(deptName);
}

QString StafferGoneText(const QString &stafferText)
{
    return QStringLiteral("职员“%1”已被删除，不能保存他的记录。").arg(stafferText);
}

void FollowDeptCodes(Database &db, DataSet &staff, const std::function<QString(const QString &deptId)> &deptName)
{
    const QHash<QString, QString> codes = currentDeptCodes(db);
    // followColumn gets a map from a row's DeptId to the department's stored code; an Id no longer
    // in H_Depart maps to null, and the loop below decides whether that refuses the save.
    staff.followColumn(QStringLiteral("DeptLvCode"), QStringLiteral("DeptId"), [&codes](const QVariant &id) {
        const auto it = codes.constFind(id.toString());
        return it == codes.constEnd() ? QVariant() : QVariant(*it);
    });
    for (const int bookmark : staff.pendingBookmarks()) {
        // A row keeping the department it was read with is not refused here, even if that
        // department is gone.
        if (!isWritten(staff.rowStatus(bookmark)) || !changedField(staff, bookmark, QStringLiteral("DeptId")))
            continue;
        const QString id = staff.row(bookmark).value(QStringLiteral("DeptId")).toString();
        if (!id.isEmpty() && !codes.contains(id))
            throw DbError::saveRefusal(DeptGoneText(deptName(id)));
    }
}

void FollowDeptCodesById(Database &db, DataSet &rows, const QStringList &codeFields,
                         const std::function<QString(const QString &code)> &codeToId,
                         const std::function<QString(const QString &deptId)> &deptName)
{
    const QHash<QString, QString> codes = currentDeptCodes(db);
    for (const QString &field : codeFields) {
        // The field is its own source: its code as read goes through codeToId to a department Id,
        // then to that Id's current code, e.g. "0102" to Id 17 to "0305" when the department was
        // moved.
        rows.followColumn(field, field, [&](const QVariant &code) {
            const auto it = codes.constFind(codeToId(code.toString()));
            return it == codes.constEnd() ? QVariant() : QVariant(*it);
        });
    }
    for (const int bookmark : rows.pendingBookmarks()) {
        if (!isWritten(rows.rowStatus(bookmark)))
            continue;
        for (const QString &field : codeFields) {
            if (!changedField(rows, bookmark, field))
                continue;
            // The test uses the row's current code, so a code the window set is checked through
            // the same department list.
            const QString id = codeToId(rows.row(bookmark).value(field).toString());
            if (!id.isEmpty() && !codes.contains(id))
                throw DbError::saveRefusal(DeptGoneText(deptName(id)));
        }
    }
}

void CheckStaffNumbers(Database &db, const DataSet &staff)
{
    // The rows are already sent, so the row itself holds its number: a count of one is the row
    // alone, two or more means someone else has it too.
    for (const auto &[bookmark, code] : numbersWritten(staff)) {
        const int holders = db.scalar(QStringLiteral("select count(*) from H_Staffer where Code=:code"),
                                      QVariantMap{{QStringLiteral("code"), code}})
                                .toInt();
        if (holders > 1)
            throw DbError::saveRefusal(StaffNumberTakenText(code));
    }
}

std::optional<DbError> StaffNumberRefusal(Database &db, const DataSet &staff)
{
    // A DbError from these queries ends the search with no refusal.
    try {
        for (const auto &[bookmark, code] : numbersWritten(staff)) {
            const QString id = staff.row(bookmark).value(QStringLiteral("Id")).toString();
            // The row's own Id is left out, so a changed row already stored under that Id is not
            // counted as another holder.
            const int others = db.scalar(QStringLiteral("select count(*) from H_Staffer where Code=:code and Id<>:id"),
                                         QVariantMap{{QStringLiteral("code"), code}, {QStringLiteral("id"), id}})
                                   .toInt();
            if (others > 0)
                return DbError::saveRefusal(StaffNumberTakenText(code));
        }
    } catch (const DbError &) {
        // The failure itself is told.
    }
    return std::nullopt;
}

void CheckStaffExist(Database &db, const QList<const DataSet *> &records,
                     const std::function<QString(const QString &stafferId)> &describe)
{
    // Each StafferId is queried once, however many rows across the datasets name it.
    QSet<QString> checked;
    const QString sql = QStringLiteral("select Id from H_Staffer where Id=:id") + SqlDialect(db).lockShared();
    for (const DataSet *set : records) {
        for (const int bookmark : set->pendingBookmarks()) {
            if (!isWritten(set->rowStatus(bookmark)))
                continue;
            const QString id = set->row(bookmark).value(QStringLiteral("StafferId")).toString();
            if (id.isEmpty() || checked.contains(id))
                continue;
            checked.insert(id);
            QSqlQuery q = db.exec(sql, QVariantMap{{QStringLiteral("id"), id}});
            if (!q.next())
                throw DbError::saveRefusal(StafferGoneText(describe(id)));
        }
    }
}
