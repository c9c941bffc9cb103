#pragma once

#include <QString>

// The folder the program reads and writes its files in: QUENDREL_HOME when set, else the
// executable's folder.
QString ProgramDir();
// A file in the program folder, e.g. ProgramFile("Config.ini").
QString ProgramFile(const QString &name);
