#include "archive_openers.h"

#include "dakzsxsz_form.h"
#include "dept_edit_form.h"
#include "window_registry.h"

#include <QMdiSubWindow>

#include <memory>

TDeptEditForm *OpenDeptEditForm(WindowRegistry &windows, QMdiArea *area)
{
    bool made = false;
    TDeptEditForm *form = windows.openSingleChild<TDeptEditForm>(area, [&made]() -> TDeptEditForm * {
        auto created = std::make_unique<TDeptEditForm>();
        if (!created->isOpened())
            return nullptr;
        made = true;
        return created.release();
    });
    if (made && form->parentWidget())
        form->parentWidget()->showMaximized();
    return form;
}

int OpenDAKZSXSZForm(WindowRegistry &windows, QWidget *owner)
{
    return windows.openModal<TDAKZSXSZForm>(owner);
}
