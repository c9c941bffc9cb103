#pragma once

#include "file_dialogs.h"

// The real dialogs (QFileDialog) over the active window. A save dialog asks before it
// overwrites an existing file.
class WidgetFileDialogs : public FileDialogs {
protected:
    QString run(const Request &request) override;
};
