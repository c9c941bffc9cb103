/*
 * Gives the main window one entry point for each window of this folder. Three forms open as MDI
 * children through the registry's maximised-child path, each passing its own makeOpened as the
 * factory. The attribute dialog opens through the registry's modal path.
 */
#include "archive_openers.h"

#include "dakzsxsz_form.h"
#include "dept_edit_form.h"
#include "staffer_edit_form.h"
#include "staffer_query_form.h"
#include "window_registry.h"

TDeptEditForm *OpenDeptEditForm(WindowRegistry &windows, QMdiArea *area)
{
    return windows.openMaximisedChild<TDeptEditForm>(area, WindowRegistry::makeOpened<TDeptEditForm>);
}

TStafferEditForm *OpenStafferEditForm(WindowRegistry &windows, QMdiArea *area)
{
    return windows.openMaximisedChild<TStafferEditForm>(area, WindowRegistry::makeOpened<TStafferEditForm>);
}

TStafferQueryForm *OpenStafferQueryForm(WindowRegistry &windows, QMdiArea *area)
{
    return windows.openMaximisedChild<TStafferQueryForm>(area, WindowRegistry::makeOpened<TStafferQueryForm>);
}

int OpenDAKZSXSZForm(WindowRegistry &windows, QWidget *owner)
{
    return windows.openModal<TDAKZSXSZForm>(owner);
}
