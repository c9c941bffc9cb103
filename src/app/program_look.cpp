#include "program_look.h"

#include <QApplication>
#include <QFont>
#include <QHash>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace {

// Qt's Chinese catalogue lacks a few texts of its file dialogs (the type column); they are
// supplied here. Everything else comes from Qt's own catalogue.
class MissingQtTexts : public QTranslator {
public:
    using QTranslator::QTranslator;
    bool isEmpty() const override { return false; }
    QString translate(const char *context, const char *sourceText, const char *disambiguation, int n) const override
    {
        Q_UNUSED(disambiguation);
        Q_UNUSED(n);
        static const QHash<QByteArray, QString> texts{
            {"QAbstractFileIconProvider|Folder", QStringLiteral("文件夹")},
            {"QAbstractFileIconProvider|File", QStringLiteral("文件")},
            {"QAbstractFileIconProvider|%1 File", QStringLiteral("%1 文件")},
            {"QAbstractFileIconProvider|Drive", QStringLiteral("驱动器")},
            {"QAbstractFileIconProvider|Unknown", QStringLiteral("未知")},
        };
        return texts.value(QByteArray(context) + '|' + sourceText);
    }
};

} // namespace

// The pictures are compiled into this static library: they must be registered by hand.
static void registerPictures()
{
    static const bool once = [] {
        Q_INIT_RESOURCE(app);
        return true;
    }();
    Q_UNUSED(once);
}

void PrepareChineseEnvironment()
{
    qputenv("LC_ALL", "zh_CN.UTF-8");
    qputenv("LANGUAGE", "zh_CN");
}

void ApplyProgramLook(QApplication &app)
{
    const QLocale chinese(QLocale::Chinese, QLocale::China);
    QLocale::setDefault(chinese);

    // Installed last, asked first: the supplement only answers where Qt's catalogue is silent.
    auto *qt = new QTranslator(&app);
    if (qt->load(chinese, QStringLiteral("qtbase"), QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(qt);
    QCoreApplication::installTranslator(new MissingQtTexts(&app));

    // Chinese and Latin text from one family, so both sit on the same base line.
    QFont font(QString::fromLatin1(ProgramFontFamily));
    font.setPointSizeF(QApplication::font().pointSizeF());
    QApplication::setFont(font);

    QApplication::setWindowIcon(ProgramIcon());
}

QIcon ProgramIcon()
{
    registerPictures();
    return QIcon(QStringLiteral(":/quendrel/quendrel.png"));
}
