#pragma once

#include <QString>

#include <stdexcept>
#include <vector>

// The department level codes: a department's LvCode is its parent's code (PLvCode) followed by
// two digits "01" to "99"; a root has no parent. These functions work on a copy of the
// department rows, so the caller writes the outcome back only when the whole operation went
// through, and the order of visiting is the copy's order, not that of a view whose sort keys
// are being changed.

// One department as the level-code operations see it. Codes are taken trimmed.
struct DeptCodeRow {
    QString id;
    QString lvCode;
    QString pLvCode;   // null for a root
    int handle = -1;   // the caller's own reference to the row (a bookmark)

    bool isRoot() const { return pLvCode.isEmpty(); }
};
using DeptCodeRows = std::vector<DeptCodeRow>;

// A code that cannot be given: the hundredth child of a department, a code longer than the
// column, or a sibling whose code does not end in two digits. message() is for the operator.
class LevelCodeError : public std::runtime_error {
public:
    explicit LevelCodeError(const QString &message) : std::runtime_error(message.toStdString()), m_message(message) {}
    QString message() const { return m_message; }

private:
    QString m_message;
};

inline constexpr int kMaxLvCodeLength = 20;

// The code of a new child of `parentCode`: the highest suffix among its children plus one.
// Children are the rows whose PLvCode is `parentCode` and the rows whose present code is
// `parentCode` plus two characters (a department moved away keeps its old code until the save,
// which must not be handed out again). The row `excludedId` (when not empty) does not count.
// Throws LevelCodeError.
QString NextChildLvCode(const DeptCodeRows &rows, const QString &excludedId, const QString &parentCode);

// Whether a row has `code` as its PLvCode.
bool HasChildren(const DeptCodeRows &rows, const QString &code);

// The department whose code changed from `oldCode` to `newCode` takes its children (and theirs)
// along: they are numbered below the new code in the order they are met. Throws LevelCodeError.
void RecodeSubtree(DeptCodeRows &rows, const QString &oldCode, const QString &newCode);

// Repairs every row whose code is not its parent's code plus two characters (a department
// dropped onto another one), and its descendants. A root is consistent as it is. Throws
// LevelCodeError; the rows may then be half re-coded, so the caller keeps its own rows.
void RecodeTree(DeptCodeRows &rows);

// The department number shown to users: the code without its first two characters.
QString DeptCodeOf(const QString &lvCode);

// Whether a code is made of two-digit steps ("01", "0103"), at most kMaxLvCodeLength long.
bool IsLevelCode(const QString &code);

// The code of the parent a code's steps name: the code without its last step; empty for a
// code of one step.
QString ParentLvCode(const QString &code);
