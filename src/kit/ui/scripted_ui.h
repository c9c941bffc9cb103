#pragma once

#include "fixed_clock.h"
#include "scripted_file_dialogs.h"
#include "scripted_prompter.h"

#include <QStringList>

// Test fixture: puts a scripted prompter, scripted file dialogs and a fixed clock in place of
// the real services for its lifetime, then returns to the real ones.
class ScriptedUi {
public:
    ScriptedUi();
    ~ScriptedUi();
    ScriptedUi(const ScriptedUi &) = delete;
    ScriptedUi &operator=(const ScriptedUi &) = delete;

    // Every script mismatch so far: questions or dialogs nobody answered, answers that did not fit.
    QStringList errors() const;

    ScriptedPrompter prompter;
    ScriptedFileDialogs fileDialogs;
    FixedClock clock;
};
