/*
 * Keeps a single closing round for the whole process: a flag saying whether a round is open and a
 * list of windows that agreed to lose their changes. Both begin and end clear that list, and
 * asking or agreeing while no round is open does nothing.
 */
#include "close_query.h"

#include <QList>
#include <QObject>
#include <QPointer>

namespace {

struct Round {
    bool open = false;
    // Windows that agreed to lose their changes; a window freed meanwhile drops out.
    QList<QPointer<QObject>> agreed;
};

// A function-local static, so the round exists from its first use whatever order other statics
// start in.
Round &round()
{
    static Round r;
    return r;
}

} // namespace

void CloseRound::begin()
{
    round().agreed.clear();
    round().open = true;
}

void CloseRound::end()
{
    round().agreed.clear();
    round().open = false;
}

bool CloseRound::isOpen()
{
    return round().open;
}

bool CloseRound::discardAgreed(const QObject *window)
{
    if (!round().open || !window)
        return false;
    // A QPointer whose window was freed reads as null, so it never matches the non-null window
    // asked about.
    for (const QPointer<QObject> &w : std::as_const(round().agreed))
        if (w == window)
            return true;
    return false;
}

void CloseRound::agreeToDiscard(const QObject *window)
{
    // Checking first keeps each window in the list at most once.
    if (!round().open || !window || discardAgreed(window))
        return;
    round().agreed.append(QPointer<QObject>(const_cast<QObject *>(window)));
}
