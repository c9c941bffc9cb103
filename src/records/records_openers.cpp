#include "records_openers.h"

#include "record_window.h"
#include "rsgztx_form.h"
#include "window_registry.h"

#include <QMdiSubWindow>

#include <memory>

int OpenRSGZTXForm(WindowRegistry &windows, QWidget *owner)
{
    return windows.openModal<TRSGZTXForm>(owner);
}

namespace {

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

RecordWindow *OpenRSHTGLForm(WindowRegistry &windows, QMdiArea *area) { return openRecordWindow<TRSHTGLForm>(windows, area); }
RecordWindow *OpenZYPXGLForm(WindowRegistry &windows, QMdiArea *area) { return openRecordWindow<TZYPXGLForm>(windows, area); }
RecordWindow *OpenZYKHGLForm(WindowRegistry &windows, QMdiArea *area) { return openRecordWindow<TZYKHGLForm>(windows, area); }
RecordWindow *OpenZYJCGLForm(WindowRegistry &windows, QMdiArea *area) { return openRecordWindow<TZYJCGLForm>(windows, area); }
RecordWindow *OpenZCPDGLForm(WindowRegistry &windows, QMdiArea *area) { return openRecordWindow<TZCPDGLForm>(windows, area); }
RecordWindow *OpenZYDDGLForm(WindowRegistry &windows, QMdiArea *area) { return openRecordWindow<TZYDDGLForm>(windows, area); }
RecordWindow *OpenZYTJGLForm(WindowRegistry &windows, QMdiArea *area) { return openRecordWindow<TZYTJGLForm>(windows, area); }
