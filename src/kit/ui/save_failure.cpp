/*
 * Reports a failed save to the operator and, for an update conflict, offers to reload the
 * conflicting rows. ConflictRowText reads fields from a row's cached set. TellSaveFailure names
 * each conflicting row through the window's namer, falling back to the key text, and asks a
 * destructive question. On Yes it calls the window's hooks in this order: beforeTaking,
 * TakeStoredRows, takeOwn for each row without a set, and finally taken.
 */
#include "save_failure.h"

#include "data_row.h"
#include "prompter.h"
#include "ui_services.h"
#include "update_conflict.h"

#include <QStringList>

namespace {

// Beyond this the box would outgrow the screen; the count says how many there are.
constexpr int kNamedAtMost = 10;

} // namespace

QString ConflictRowText(const ConflictRow &row, const QStringList &fields)
{
    // A row without a set has no cached values to read.
    if (!row.set)
        return {};
    try {
        const DataRow r = row.set->row(row.bookmark);
        QStringList parts;
        for (const QString &f : fields)
            parts << r.value(f).toString().trimmed();
        // Drops fields that are blank after trimming, so values "01", "" and "X" join to "01 X"
        // without a double blank.
        parts.removeAll(QString());
        return parts.join(QLatin1Char(' '));
    } catch (const DbError &) {
        // A row the set can no longer deliver gives an empty text, which makes TellSaveFailure
        // fall back to the key text when a namer returns it.
        return {};
    }
}

bool TellSaveFailure(Database &db, const DbError &error, const QString &windowText, const SaveFailureHandling &how)
{
    Prompter &prompter = UiServices::prompter();
    const auto *conflict = dynamic_cast<const UpdateConflict *>(&error);
    // Any other failure, or a conflict that names no rows, gets only the error's save-failure
    // text, and nothing is reloaded.
    if (!conflict || conflict->rows().isEmpty()) {
        prompter.error(error.saveFailureText(windowText));
        return false;
    }
    QStringList names;
    for (const ConflictRow &row : conflict->rows()) {
        QString name = how.name ? how.name(row).trimmed() : QString();
        if (name.isEmpty())
            name = UpdateConflict::keyText(row);
        // Rows with the same name are listed once, and the total below counts distinct names.
        if (!names.contains(name))
            names << name;
    }
    QStringList lines{windowText, QStringLiteral("下列记录已被其他操作员修改或删除：")};
    // With 12 distinct names, the first 10 are listed and then a line giving the total of 12.
    lines << names.mid(0, kNamedAtMost);
    if (names.size() > kNamedAtMost)
        lines << QStringLiteral("……共%1条记录").arg(names.size());
    prompter.error(lines.join(QLatin1Char('\n')));

    // Yes drops what the operator typed into those rows: Enter answers No.
    if (prompter.askDestructive(QStringLiteral("放弃对这些记录的修改，改用数据库中现在的内容吗？\n其余的修改仍然保留，可以再次保存。"))
        != Prompter::Answer::Yes)
        return false;
    try {
        if (how.beforeTaking)
            how.beforeTaking();
        TakeStoredRows(db, *conflict);
        if (how.takeOwn)
            for (const ConflictRow &row : conflict->rows())
                if (!row.set)
                    how.takeOwn(row);
    } catch (const DbError &e) {
        prompter.error(e.message());
        // taken runs even when reading failed, so the window redraws the rows in whatever state
        // they are now; false is still returned.
        if (how.taken)
            how.taken();
        return false;
    }
    if (how.taken)
        how.taken();
    return true;
}
