/*
 * Opens this folder's windows through the WindowRegistry: the reminders dialog as a modal, and
 * each query or record window as a maximised MDI child. The query windows are all built as
 * RecordQueryWindow, so each is passed the name typeid gives its own subclass to tell them apart.
 * Record windows are looked up by their own type and built by WindowRegistry::makeOpened. Each
 * public opener fixes one subclass and returns the window the registry hands back.
 */
#include "records_openers.h"

#include "record_query_window.h"
#include "record_window.h"
#include "rsgztx_form.h"
#include "window_registry.h"

#include <typeinfo>

int OpenRSGZTXForm(WindowRegistry &windows, QWidget *owner)
{
    return windows.openModal<TRSGZTXForm>(owner);
}

namespace {

// One window of each kind: the query kinds share a class, so each is known by its own subclass.
template<class W>
RecordQueryWindow *openQueryWindow(WindowRegistry &windows, QMdiArea *area)
{
    // typeid(W).name() differs for each type within one build, which is all the name has to do
    // here; the lambda is handed over as the factory and returns the new subclass as a
    // RecordQueryWindow.
    return windows.openMaximisedChild<RecordQueryWindow>(area, QString::fromLatin1(typeid(W).name()),
                                                         [] { return new W; });
}

template<class W>
RecordWindow *openRecordWindow(WindowRegistry &windows, QMdiArea *area)
{
    // Here the type itself tells the windows apart, so no name is passed, and the registry's
    // makeOpened<W> serves as the factory.
    return windows.openMaximisedChild<W>(area, WindowRegistry::makeOpened<W>);
}

} // namespace

// The seven query openers differ only in the subclass they pass to openQueryWindow.
RecordQueryWindow *OpenRSHTCXForm(WindowRegistry &w, QMdiArea *a) { return openQueryWindow<TRSHTCXForm>(w, a); }
RecordQueryWindow *OpenZYPXCXForm(WindowRegistry &w, QMdiArea *a) { return openQueryWindow<TZYPXCXForm>(w, a); }
RecordQueryWindow *OpenZYKHCXForm(WindowRegistry &w, QMdiArea *a) { return openQueryWindow<TZYKHCXForm>(w, a); }
RecordQueryWindow *OpenZYJCCXForm(WindowRegistry &w, QMdiArea *a) { return openQueryWindow<TZYJCCXForm>(w, a); }
RecordQueryWindow *OpenZCPDCXForm(WindowRegistry &w, QMdiArea *a) { return openQueryWindow<TZCPDCXForm>(w, a); }
RecordQueryWindow *OpenZYDDCXForm(WindowRegistry &w, QMdiArea *a) { return openQueryWindow<TZYDDCXForm>(w, a); }
RecordQueryWindow *OpenZYTJCXForm(WindowRegistry &w, QMdiArea *a) { return openQueryWindow<TZYTJCXForm>(w, a); }
// The seven record openers pair with the query openers above, each passing its own record-window
// type.
RecordWindow *OpenRSHTGLForm(WindowRegistry &windows, QMdiArea *area) { return openRecordWindow<TRSHTGLForm>(windows, area); }
RecordWindow *OpenZYPXGLForm(WindowRegistry &windows, QMdiArea *area) { return openRecordWindow<TZYPXGLForm>(windows, area); }
RecordWindow *OpenZYKHGLForm(WindowRegistry &windows, QMdiArea *area) { return openRecordWindow<TZYKHGLForm>(windows, area); }
RecordWindow *OpenZYJCGLForm(WindowRegistry &windows, QMdiArea *area) { return openRecordWindow<TZYJCGLForm>(windows, area); }
RecordWindow *OpenZCPDGLForm(WindowRegistry &windows, QMdiArea *area) { return openRecordWindow<TZCPDGLForm>(windows, area); }
RecordWindow *OpenZYDDGLForm(WindowRegistry &windows, QMdiArea *area) { return openRecordWindow<TZYDDGLForm>(windows, area); }
RecordWindow *OpenZYTJGLForm(WindowRegistry &windows, QMdiArea *area) { return openRecordWindow<TZYTJGLForm>(windows, area); }
