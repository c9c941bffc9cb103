#include "archive_openers.h"

#include "dakzsxsz_form.h"
#include "dept_edit_form.h"
#include "staffer_edit_form.h"
#include "staffer_query_form.h"
#include "window_registry.h"

#include <QMdiSubWindow>

#include <memory>

namespace {

// One MDI child of the class, opened maximised, brought forward while it is open; null when
// its lists could not be read.
template<class W>
W *openMaximised(WindowRegistry &windows, QMdiArea *area)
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

TDeptEditForm *OpenDeptEditForm(WindowRegistry &windows, QMdiArea *area)
{
    return openMaximised<TDeptEditForm>(windows, area);
}

TStafferEditForm *OpenStafferEditForm(WindowRegistry &windows, QMdiArea *area)
{
    return openMaximised<TStafferEditForm>(windows, area);
}

TStafferQueryForm *OpenStafferQueryForm(WindowRegistry &windows, QMdiArea *area)
{
    return openMaximised<TStafferQueryForm>(windows, area);
}

int OpenDAKZSXSZForm(WindowRegistry &windows, QWidget *owner)
{
    return windows.openModal<TDAKZSXSZForm>(owner);
}
