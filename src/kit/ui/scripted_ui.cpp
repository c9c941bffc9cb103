/*
 * Installs the scripted services on construction and resets them on destruction.
 */
#include "scripted_ui.h"

#include "ui_services.h"

ScriptedUi::ScriptedUi()
{
    UiServices::setPrompter(&prompter);
    UiServices::setFileDialogs(&fileDialogs);
    UiServices::setClock(&clock);
}

ScriptedUi::~ScriptedUi()
{
    // Resets to the real services, not to whatever was set before.
    UiServices::setPrompter(nullptr);
    UiServices::setFileDialogs(nullptr);
    UiServices::setClock(nullptr);
}

QStringList ScriptedUi::errors() const
{
    return prompter.errors() + fileDialogs.errors();
}
