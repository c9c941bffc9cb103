#include "archive_openers.h"

#include "staffer_edit_form.h"
#include "window_registry.h"

#include <QMdiSubWindow>

#include <memory>

TStafferEditForm *OpenStafferEditForm(WindowRegistry &windows, QMdiArea *area)
{
    bool made = false;
    TStafferEditForm *form = windows.openSingleChild<TStafferEditForm>(area, [&made]() -> TStafferEditForm * {
        auto created = std::make_unique<TStafferEditForm>();
        if (!created->isOpened())
            return nullptr;
        made = true;
        return created.release();
    });
    if (made && form->parentWidget())
        form->parentWidget()->showMaximized();
    return form;
}
