/*
 * Gives each kind of file dialog a thin wrapper that fills a Request (kind, title, filter,
 * proposed name, folder) and hands it to run. Fields a kind does not use are left empty, and
 * openPicture falls back to a filter built from every image format the Qt image reader supports.
 */
#include "file_dialogs.h"

#include <QImageReader>
#include <QStringList>

QString FileDialogs::openFile(const QString &title, const QString &filter, const QString &folder)
{
    return run({Kind::OpenFile, title, filter, {}, folder});
}

QString FileDialogs::saveFile(const QString &title, const QString &proposedName, const QString &filter)
{
    return run({Kind::SaveFile, title, filter, proposedName, {}});
}

QString FileDialogs::saveFileAskingNothing(const QString &title, const QString &proposedName, const QString &filter)
{
    Request request{Kind::SaveFile, title, filter, proposedName, {}};
    // The same request as saveFile except that confirmOverwrite is switched off.
    request.confirmOverwrite = false;
    return run(request);
}

QString FileDialogs::openPicture(const QString &title, const QString &filter)
{
    // An empty filter is replaced by one listing every readable image format.
    return run({Kind::OpenPicture, title, filter.isEmpty() ? loadablePictureFilter() : filter, {}, {}});
}

QString FileDialogs::savePicture(const QString &title, const QString &proposedName, const QString &filter)
{
    return run({Kind::SavePicture, title, filter, proposedName, {}});
}

QString FileDialogs::chooseFolder(const QString &title, const QString &folder)
{
    return run({Kind::ChooseFolder, title, {}, {}, folder});
}

QString FileDialogs::loadablePictureFilter()
{
    QStringList patterns;
    const QList<QByteArray> formats = QImageReader::supportedImageFormats();
    // Each supported format name becomes a "*.format" pattern, and the patterns are joined with
    // spaces inside one filter entry.
    for (const QByteArray &f : formats)
        patterns.append(QStringLiteral("*.") + QString::fromLatin1(f));
    return QStringLiteral("图片文件 (%1)").arg(patterns.join(QLatin1Char(' ')));
}
