#pragma once

class QObject;

// A window that may refuse to close, typically after asking whether to save its changes.
// The window's closeEvent ignores the event when mayClose() says no; the main window's
// shut-down asks every child through mayClose() before it closes any (WindowRegistry).
class CloseQuery {
public:
    virtual ~CloseQuery() = default;
    virtual bool mayClose() = 0;
};

// A closing that asks several windows before it closes any: the shut-down, a new login. A "No"
// to a window's save question during the round lets that window close later in the same round
// without being asked again. The answer counts for this round only: when the round ends, its
// windows closed or the closing called off, every answer is forgotten, so a window that is still
// open asks again at its next close. WindowRegistry begins a round as it asks the children and
// ends it once it has closed them or one refused; whoever calls the closing off between the two
// (the exit question answered No) ends it too.
class CloseRound {
public:
    // Begins a round, forgetting the answers of any earlier one.
    static void begin();
    // Ends the round: its answers are forgotten.
    static void end();
    static bool isOpen();

    // Whether `window` agreed to lose its changes in the round now open.
    static bool discardAgreed(const QObject *window);
    // Remembers that `window` agreed to lose its changes. Outside a round nothing is kept: the
    // window closes at once.
    static void agreeToDiscard(const QObject *window);
};
