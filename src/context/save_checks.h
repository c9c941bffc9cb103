#pragma once

#include "database.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

class DataSet;

// What a save checks inside its transaction against what other clerks stored since its window
// read the rows. A failed check is a DbError::saveRefusal naming what it concerns; the caller's
// transaction then rolls back and every change stays pending.

// Staff rows (fields Id, DeptId, DeptLvCode) take their departments' level codes as stored now,
// by DeptId; on a server the departments are kept from being re-coded until the save ends. Call
// it before the rows are sent. A staff row added, or given another department, whose department
// no longer exists refuses the save, naming the department by deptName(DeptId).
void FollowDeptCodes(Database &db, DataSet &staff, const std::function<QString(const QString &deptId)> &deptName);

// Level codes that follow a department but hold no department Id (an operator's scope, a
// transfer's departments): each code of the rows as the window read them stands for the department
// that had it then (codeToId, the window's department list), and takes that department's code as
// stored now. A row that writes a code whose department no longer exists refuses the save,
// naming the department by deptName(Id).
void FollowDeptCodesById(Database &db, DataSet &rows, const QStringList &codeFields,
                         const std::function<QString(const QString &code)> &codeToId,
                         const std::function<QString(const QString &deptId)> &deptName);

// After the staff rows are sent: the staff number of every added row, and of every row whose
// number changed, is held by no other staff member.
void CheckStaffNumbers(Database &db, const DataSet &staff);
// After a save failed (its transaction ended): the refusal for such a number that another staff
// member holds now, as a unique index refuses it; nothing when there is none.
std::optional<DbError> StaffNumberRefusal(Database &db, const DataSet &staff);

// The staff members of the rows a save writes (added and changed rows, by StafferId; an empty
// one belongs to nobody) exist now; on a server they are kept from being deleted until the save
// ends. One deleted by another clerk refuses the save, naming him by describe(StafferId).
void CheckStaffExist(Database &db, const QList<const DataSet *> &records,
                     const std::function<QString(const QString &stafferId)> &describe);

// The messages of the refusals above.
QString StaffNumberTakenText(const QString &code);
QString DeptGoneText(const QString &deptName);
QString StafferGoneText(const QString &stafferText);
