#include "records_openers.h"

#include "rsgztx_form.h"
#include "window_registry.h"

int OpenRSGZTXForm(WindowRegistry &windows, QWidget *owner)
{
    return windows.openModal<TRSGZTXForm>(owner);
}
