#pragma once

#include <QApplication>

// The program's application object. An exception that a handler lets escape must not reach Qt's
// event loop, which cannot pass it on and would end the program with every window's unsaved
// edits: it is told to the operator, through the current prompter, and the event counts as not
// handled. Handlers are still expected to catch their own failures; this is the last net.
class ProgramApplication : public QApplication {
    Q_OBJECT

public:
    ProgramApplication(int &argc, char **argv);

    bool notify(QObject *receiver, QEvent *event) override;
};
