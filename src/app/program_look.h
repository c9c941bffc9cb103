#pragma once

class QApplication;
class QIcon;

// The program speaks Chinese and looks the same on every machine, whatever the machine's own
// locale and fonts.

// Before the QApplication exists: makes the system locale Chinese for the parts of Qt that ask
// the system rather than the program (the file dialog's dates).
void PrepareChineseEnvironment();

// Once the QApplication exists: the Chinese locale as the default, Qt's own texts in Chinese,
// one CJK font family (with its own Latin glyphs) for the windows and the prints, the program's
// icon on every window, and read-only boxes drawn on the window's colour.
void ApplyProgramLook(QApplication &app);

// The family every window and print uses.
inline constexpr const char ProgramFontFamily[] = "Noto Sans CJK SC";

// The program's icon (also installed beside the program for its desktop entry).
QIcon ProgramIcon();
