/*
 * Maps each dialog request onto the matching static QFileDialog function, parented to the active
 * window, and supplies a default title where the request has none.
 */
#include "widget_file_dialogs.h"

#include <QApplication>
#include <QFileDialog>

QString WidgetFileDialogs::run(const Request &request)
{
    // Null when no window of the program is active; the dialog then has no parent.
    QWidget *parent = QApplication::activeWindow();
    // A save dialog starts at the proposed name, the others in the starting folder.
    const QString start = request.proposedName.isEmpty() ? request.folder : request.proposedName;
    switch (request.kind) {
    case Kind::OpenFile:
    case Kind::OpenPicture:
        return QFileDialog::getOpenFileName(parent, request.title.isEmpty() ? QStringLiteral("打开") : request.title,
                                            start, request.filter);
    case Kind::SaveFile:
    case Kind::SavePicture:
        return QFileDialog::getSaveFileName(parent, request.title.isEmpty() ? QStringLiteral("另存为") : request.title,
                                            start, request.filter, nullptr,
                                            request.confirmOverwrite ? QFileDialog::Options() : QFileDialog::DontConfirmOverwrite);
    case Kind::ChooseFolder:
        return QFileDialog::getExistingDirectory(parent,
                                                 request.title.isEmpty() ? QStringLiteral("选择文件夹") : request.title,
                                                 start);
    }
    // Reached only for a kind outside the enum, and counts as cancelled.
    return {};
}
