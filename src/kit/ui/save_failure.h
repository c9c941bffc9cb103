#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class Database;
class DbError;
struct ConflictRow;

// How a window names one of its rows to the operator, as it shows the row: "010002 张三".
using ConflictNamer = std::function<QString(const ConflictRow &)>;

// The values of some fields of a conflict's cached row, joined by blanks ("01 行政部"); empty when
// the row is no longer cached.
QString ConflictRowText(const ConflictRow &row, const QStringList &fields);

struct SaveFailureHandling {
    ConflictNamer name;
    // Before the stored rows are taken (what the window needs of the rows as they are now).
    std::function<void()> beforeTaking;
    // A row of no cache (written by the window's own statement, a picture): take its stored
    // version.
    std::function<void(const ConflictRow &)> takeOwn;
    // After the stored rows were taken: the window shows them.
    std::function<void()> taken;
};

// Tells the operator that a save failed: the window's own text ("保存失败！") first. When rows
// were changed or deleted meanwhile by another operator, it names them and asks whether to take
// their stored version; on yes exactly those rows are read again, the operator's changes to them
// dropped, and every other change stays pending for the next 保存. Returns true when the stored
// rows were taken.
bool TellSaveFailure(Database &db, const DbError &error, const QString &windowText, const SaveFailureHandling &how);
