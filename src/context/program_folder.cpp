/*
 * Resolves the program folder from QUENDREL_HOME, made absolute, or else from the executable's
 * folder, and joins file names onto it.
 */
#include "program_folder.h"

#include <QCoreApplication>
#include <QDir>

QString ProgramDir()
{
    const QString home = qEnvironmentVariable("QUENDREL_HOME");
    if (!home.isEmpty())
        return QDir(home).absolutePath();
    return QCoreApplication::applicationDirPath();
}

QString ProgramFile(const QString &name)
{
    return QDir(ProgramDir()).filePath(name);
}
