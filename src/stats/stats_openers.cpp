/*
 * Each opener forwards to one shared template that hands the registry's openMaximisedChild the
 * window type and its makeOpened factory. All seven windows therefore open the same way and differ
 * only in type, and each returns whatever widget the registry gives back.
 */
#include "stats_openers.h"

#include "summary_window.h"
#include "window_registry.h"
#include "zygcfx_form.h"

namespace {

// Keeps the factory and the child call in one place, so a further window needs only a one-line
// opener naming its type.
template<class W>
QWidget *openMaximised(WindowRegistry &windows, QMdiArea *area)
{
    return windows.openMaximisedChild<W>(area, WindowRegistry::makeOpened<W>);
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
