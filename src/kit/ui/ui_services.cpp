/*
 * Keeps one current pointer per service and falls back to a real instance while that pointer is
 * null.
 */
#include "ui_services.h"

#include "system_clock.h"
#include "widget_file_dialogs.h"
#include "widget_prompter.h"

namespace {

Prompter *currentPrompter = nullptr;
FileDialogs *currentFileDialogs = nullptr;
Clock *currentClock = nullptr;

} // namespace

Prompter &UiServices::prompter()
{
    // Created on the first call, whether or not another prompter is set at that point.
    static WidgetPrompter real;
    return currentPrompter ? *currentPrompter : real;
}

FileDialogs &UiServices::fileDialogs()
{
    static WidgetFileDialogs real;
    return currentFileDialogs ? *currentFileDialogs : real;
}

Clock &UiServices::clock()
{
    static SystemClock real;
    return currentClock ? *currentClock : real;
}

void UiServices::setPrompter(Prompter *prompter)
{
    // Not owned: the caller must keep it alive until it sets another prompter or nullptr.
    currentPrompter = prompter;
}

void UiServices::setFileDialogs(FileDialogs *dialogs)
{
    currentFileDialogs = dialogs;
}

void UiServices::setClock(Clock *clock)
{
    currentClock = clock;
}
