#include "program_look.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QFont>
#include <QHash>
#include <QIcon>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QTextBrowser>
#include <QTextEdit>
#include <QTranslator>

#include <optional>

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

// A box that cannot be typed into shows the window's colour where an editable one is white, as
// the platform's read-only boxes do; Qt's own style draws both alike. Every box of every window
// gets this look when it is first shown and whenever it turns read-only or editable again.
class ReadOnlyLook : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if ((event->type() == QEvent::Polish || event->type() == QEvent::ReadOnlyChange) && watched->isWidgetType())
            show(static_cast<QWidget *>(watched));
        return false;
    }

private:
    static constexpr const char *EditableLook = "quendrelEditablePalette";

    // Read-only, not read-only, or not a box one types into.
    static std::optional<bool> readOnly(const QWidget *w)
    {
        if (const auto *line = qobject_cast<const QLineEdit *>(w))
            return line->isReadOnly();
        if (const auto *spin = qobject_cast<const QAbstractSpinBox *>(w))
            return spin->isReadOnly();
        if (const auto *plain = qobject_cast<const QPlainTextEdit *>(w))
            return plain->isReadOnly();
        if (const auto *text = qobject_cast<const QTextEdit *>(w); text && !qobject_cast<const QTextBrowser *>(w))
            return text->isReadOnly();
        return std::nullopt;
    }

    static void show(QWidget *w)
    {
        const std::optional<bool> locked = readOnly(w);
        if (!locked)
            return;
        const QVariant editable = w->property(EditableLook);
        if (*locked && !editable.isValid()) {
            QPalette palette = w->palette();
            w->setProperty(EditableLook, palette);
            for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
                palette.setBrush(group, QPalette::Base, palette.brush(group, QPalette::Window));
            w->setPalette(palette);
        } else if (!*locked && editable.isValid()) {
            w->setProperty(EditableLook, QVariant());
            w->setPalette(editable.value<QPalette>());
        }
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
    app.installEventFilter(new ReadOnlyLook(&app));
}

QIcon ProgramIcon()
{
    registerPictures();
    return QIcon(QStringLiteral(":/quendrel/quendrel.png"));
}
