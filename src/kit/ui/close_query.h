#pragma once

// A window that may refuse to close, typically after asking whether to save its changes.
// The window's closeEvent ignores the event when mayClose() says no; the main window's
// shut-down asks every child through mayClose() before it closes any (WindowRegistry).
class CloseQuery {
public:
    virtual ~CloseQuery() = default;
    virtual bool mayClose() = 0;
};
