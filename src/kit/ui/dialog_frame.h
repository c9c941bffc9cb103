#pragma once

#include <Qt>

// The frame of a dialog that offers only a close box: a title and a close button, no minimise
// or maximise. CustomizeWindowHint is what makes the window manager honour the other hints; it
// would otherwise draw its default buttons.
inline Qt::WindowFlags CloseBoxDialogFlags()
{
    return Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;
}
