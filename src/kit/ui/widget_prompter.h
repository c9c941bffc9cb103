#pragma once

#include "prompter.h"

// The real prompter: a modal QMessageBox over the active window. The button texts are set here
// in Chinese, so they do not depend on a Qt translation being loaded.
class WidgetPrompter : public Prompter {
protected:
    Answer present(const Message &message) override;
};
