#pragma once

#include <QString>

// The file and folder dialogs of the program. Each returns the chosen path, or an empty text
// when the operator cancels. Windows reach the current one through UiServices::fileDialogs().
class FileDialogs {
public:
    enum class Kind { OpenFile, SaveFile, OpenPicture, SavePicture, ChooseFolder };

    // One dialog as it is asked for; what the scripted dialogs record.
    struct Request {
        Kind kind = Kind::OpenFile;
        QString title;
        QString filter;          // Qt filter text, e.g. "Excel 文件 (*.xls)"; empty: all files
        QString proposedName;    // file name (or path) proposed by a save dialog
        QString folder;          // folder the dialog starts in; empty: the current one
        bool confirmOverwrite = true;   // a save dialog asks before it overwrites a file
    };

    virtual ~FileDialogs() = default;

    QString openFile(const QString &title, const QString &filter, const QString &folder = {});
    QString saveFile(const QString &title, const QString &proposedName, const QString &filter);
    // A save dialog that leaves the question before overwriting to the caller, which can say
    // what a file would lose.
    QString saveFileAskingNothing(const QString &title, const QString &proposedName, const QString &filter);
    // Picture dialogs; an empty filter offers every picture kind the program can load.
    QString openPicture(const QString &title, const QString &filter = {});
    QString savePicture(const QString &title, const QString &proposedName, const QString &filter);
    QString chooseFolder(const QString &title, const QString &folder = {});

    // Filter text for every picture kind the program can load.
    static QString loadablePictureFilter();

protected:
    virtual QString run(const Request &request) = 0;
};
