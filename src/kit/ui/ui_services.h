#pragma once

class Prompter;
class FileDialogs;
class Clock;

// The process-wide current message boxes, file dialogs and clock. Until something else is set,
// they are the real ones (WidgetPrompter, WidgetFileDialogs, SystemClock); tests set scripted
// ones (see ScriptedUi). A service set here is not owned and must outlive its use; setting
// nullptr returns to the real one.
class UiServices {
public:
    static Prompter &prompter();
    static FileDialogs &fileDialogs();
    static Clock &clock();

    static void setPrompter(Prompter *prompter);
    static void setFileDialogs(FileDialogs *dialogs);
    static void setClock(Clock *clock);
};
