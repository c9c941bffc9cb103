/*
 * Implements the department level-code operations on a vector of DeptCodeRow. NextChildLvCode
 * scans the rows for the highest two-digit suffix under a parent. RecodeSubtree re-numbers a moved
 * department's descendants depth first, one NextChildLvCode call per child. RecodeTree hands a
 * fresh code to each row whose code does not extend its parent's, then recodes that row's subtree.
 * Failures are thrown as LevelCodeError partway through a walk, so the rows can be left partly
 * changed.
 */
#include "level_codes.h"

#include "text_helpers.h"

namespace {

// The two-digit suffix of a sibling's code. A code shorter than two characters has none.
int suffixOf(const QString &lvCode)
{
    // A suffix that is not exactly two ASCII digits throws: "01AB" gives "AB" and throws, while
    // "0103" gives 3.
    const QString suffix = RightChars(lvCode, 2);
    bool digits = suffix.size() == 2;
    for (const QChar c : suffix)
        digits = digits && c >= u'0' && c <= u'9';
    if (!digits)
        throw LevelCodeError(QStringLiteral("层次号码“%1”的末两位不是数字，无法为其同级部门编排层次号码！").arg(lvCode));
    return suffix.toInt();
}

} // namespace

QString NextChildLvCode(const DeptCodeRows &rows, const QString &excludedId, const QString &parentCode)
{
    int highest = 0;
    for (const DeptCodeRow &row : rows) {
        if (!excludedId.isEmpty() && row.id == excludedId)
            continue;
        // A null PLvCode never counts. With an empty parentCode, only rows whose PLvCode is empty
        // but not null count, because holdsChildCode is then off.
        const bool underParent = !row.pLvCode.isNull() && row.pLvCode == parentCode;
        const bool holdsChildCode = !parentCode.isEmpty() && row.lvCode.size() == parentCode.size() + 2
                                    && row.lvCode.startsWith(parentCode);
        if (underParent || holdsChildCode)
            highest = std::max(highest, suffixOf(row.lvCode));
    }
    // At 99 there is no two-digit suffix left to give.
    if (highest >= 99)
        throw LevelCodeError(QStringLiteral("层次号码为“%1”的部门已有99个下级部门编号，不能再增加下级部门！").arg(parentCode));
    // Example: with children "0101" and "0107" under "01", highest is 7 and the code is "0108".
    // With no children, highest stays 0 and the first child gets "0101".
    const QString code = parentCode + ZeroPad(highest + 1, 2);
    // A parent code of 19 or more characters gives a child code longer than 20 characters.
    if (code.size() > kMaxLvCodeLength)
        throw LevelCodeError(
            QStringLiteral("层次号码“%1”超过%2个字符，部门层次不能再加深！").arg(code).arg(kMaxLvCodeLength));
    return code;
}

bool HasChildren(const DeptCodeRows &rows, const QString &code)
{
    return std::any_of(rows.cbegin(), rows.cend(),
                       [&code](const DeptCodeRow &row) { return !row.pLvCode.isNull() && row.pLvCode == code; });
}

void RecodeSubtree(DeptCodeRows &rows, const QString &oldCode, const QString &newCode)
{
    // With an unchanged code, the children already sit under it; returning keeps their numbers as
    // they are.
    if (oldCode == newCode)
        return;
    // Each child of oldCode gets the next free code under newCode, so it is numbered after any
    // siblings already there. Its own children are re-coded before the next sibling is met.
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].pLvCode.isNull() || rows[i].pLvCode != oldCode)
            continue;
        const QString childOld = rows[i].lvCode;
        const QString childNew = NextChildLvCode(rows, rows[i].id, newCode);
        rows[i].lvCode = childNew;
        rows[i].pLvCode = newCode;
        // The recursion uses the child's old code, because the grandchildren still name that code
        // as their PLvCode.
        RecodeSubtree(rows, childOld, childNew);
    }
}

void RecodeTree(DeptCodeRows &rows)
{
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const DeptCodeRow &row = rows[i];
        // isRoot is true for a null or an empty PLvCode.
        if (row.isRoot())
            continue;
        // A consistent row is left alone; for example "010203" under "0102".
        if (row.lvCode.size() == row.pLvCode.size() + 2 && row.lvCode.startsWith(row.pLvCode))
            continue;
        const QString oldCode = row.lvCode;
        // Rows re-coded earlier in this walk already carry the parent's prefix, so they count as
        // siblings here.
        const QString newCode = NextChildLvCode(rows, row.id, row.pLvCode);
        rows[i].lvCode = newCode;
        RecodeSubtree(rows, oldCode, newCode);
    }
}

QString DeptCodeOf(const QString &lvCode)
{
    // For example "010305" gives "0305", and a code of two characters gives an empty string.
    return lvCode.mid(2, kMaxLvCodeLength - 2);
}

bool IsLevelCode(const QString &code)
{
    // For example "0103" passes, while "013" (odd length), "" and a 22-character code fail.
    if (code.isEmpty() || code.size() % 2 != 0 || code.size() > kMaxLvCodeLength)
        return false;
    for (const QChar c : code)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

QString ParentLvCode(const QString &code)
{
    // For example "010305" gives "0103", and "01" gives a null string.
    return code.size() > 2 ? code.left(code.size() - 2) : QString();
}
