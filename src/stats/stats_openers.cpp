#include "stats_openers.h"

#include "summary_window.h"
#include "window_registry.h"
#include "zygcfx_form.h"

#include <QMdiSubWindow>

namespace {

template<class W>
QWidget *openMaximised(WindowRegistry &windows, QMdiArea *area)
{
    bool made = false;
    W *form = windows.openSingleChild<W>(area, [&made]() -> W * {
        made = true;
        return new W;
    });
    if (made && form->parentWidget()) {
        // The size it comes back to when the operator restores it from maximised.
        QWidget *frame = form->parentWidget();
        frame->resize(frame->sizeHint().expandedTo(frame->minimumSizeHint()));
        frame->showMaximized();
    }
    return form;
}

} // namespace

QWidget *OpenBDWGLJGHZBForm(WindowRegistry &windows, QMdiArea *area)
{
    return openMaximised<TBDWGLJGHZBForm>(windows, area);
}

QWidget *OpenZYGLJGHZBForm(WindowRegistry &windows, QMdiArea *area)
{
    return openMaximised<TZYGLJGHZBForm>(windows, area);
}

QWidget *OpenZYNLJGHZBForm(WindowRegistry &windows, QMdiArea *area)
{
    return openMaximised<TZYNLJGHZBForm>(windows, area);
}

QWidget *OpenZYCJGZSJHZBForm(WindowRegistry &windows, QMdiArea *area)
{
    return openMaximised<TZYCJGZSJHZBForm>(windows, area);
}

QWidget *OpenZYWHCDJGHZBForm(WindowRegistry &windows, QMdiArea *area)
{
    return openMaximised<TZYWHCDJGHZBForm>(windows, area);
}

QWidget *OpenZYGCFBHZBForm(WindowRegistry &windows, QMdiArea *area)
{
    return openMaximised<TZYGCFBHZBForm>(windows, area);
}

QWidget *OpenZYGCFXForm(WindowRegistry &windows, QMdiArea *area)
{
    return openMaximised<TZYGCFXForm>(windows, area);
}
