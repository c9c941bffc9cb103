#include "records_openers.h"

#include "record_query_window.h"
#include "record_window.h"
#include "rsgztx_form.h"
#include "window_registry.h"

#include <QMdiSubWindow>

#include <typeinfo>
#include <memory>

int OpenRSGZTXForm(WindowRegistry &windows, QWidget *owner)
{
    return windows.openModal<TRSGZTXForm>(owner);
}

namespace {

// One window of each kind: the kinds share a class, so each is known by its own subclass.
template<class W>
RecordQueryWindow *openQueryWindow(WindowRegistry &windows, QMdiArea *area)
{
    bool made = false;
    RecordQueryWindow *form = windows.openSingleChild<RecordQueryWindow>(
        area, QString::fromLatin1(typeid(W).name()), [&made]() -> RecordQueryWindow * {
            made = true;
            return new W;
        });
    if (made && form->parentWidget())
        form->parentWidget()->showMaximized();
    return form;
}

template<class W>
RecordWindow *openRecordWindow(WindowRegistry &windows, QMdiArea *area)
{
    bool made = false;
    W *form = windows.openSingleChild<W>(area, [&made]() -> W * {
        auto created = std::make_unique<W>();
        if (!created->isOpened())
            return nullptr;
        made = true;
        return created.release();
    });
    if (made && form->parentWidget())
        form->parentWidget()->showMaximized();
    return form;
}

} // namespace

RecordQueryWindow *OpenRSHTCXForm(WindowRegistry &w, QMdiArea *a) { return openQueryWindow<TRSHTCXForm>(w, a); }
RecordQueryWindow *OpenZYPXCXForm(WindowRegistry &w, QMdiArea *a) { return openQueryWindow<TZYPXCXForm>(w, a); }
RecordQueryWindow *OpenZYKHCXForm(WindowRegistry &w, QMdiArea *a) { return openQueryWindow<TZYKHCXForm>(w, a); }
RecordQueryWindow *OpenZYJCCXForm(WindowRegistry &w, QMdiArea *a) { return openQueryWindow<TZYJCCXForm>(w, a); }
RecordQueryWindow *OpenZCPDCXForm(WindowRegistry &w, QMdiArea *a) { return openQueryWindow<TZCPDCXForm>(w, a); }
RecordQueryWindow *OpenZYDDCXForm(WindowRegistry &w, QMdiArea *a) { return openQueryWindow<TZYDDCXForm>(w, a); }
RecordQueryWindow *OpenZYTJCXForm(WindowRegistry &w, QMdiArea *a) { return openQueryWindow<TZYTJCXForm>(w, a); }
RecordWindow *OpenRSHTGLForm(WindowRegistry &windows, QMdiArea *area) { return openRecordWindow<TRSHTGLForm>(windows, area); }
RecordWindow *OpenZYPXGLForm(WindowRegistry &windows, QMdiArea *area) { return openRecordWindow<TZYPXGLForm>(windows, area); }
RecordWindow *OpenZYKHGLForm(WindowRegistry &windows, QMdiArea *area) { return openRecordWindow<TZYKHGLForm>(windows, area); }
RecordWindow *OpenZYJCGLForm(WindowRegistry &windows, QMdiArea *area) { return openRecordWindow<TZYJCGLForm>(windows, area); }
RecordWindow *OpenZCPDGLForm(WindowRegistry &windows, QMdiArea *area) { return openRecordWindow<TZCPDGLForm>(windows, area); }
RecordWindow *OpenZYDDGLForm(WindowRegistry &windows, QMdiArea *area) { return openRecordWindow<TZYDDGLForm>(windows, area); }
RecordWindow *OpenZYTJGLForm(WindowRegistry &windows, QMdiArea *area) { return openRecordWindow<TZYTJGLForm>(windows, area); }
