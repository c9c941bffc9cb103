// quendrel-mkdb PATH [--no-demo] [--synthetic N] [--keep-existing]
// Creates a new embedded database file with the schema, the delivered rows and the demo data.

#include "database_creation.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <cstdio>

namespace {

// qPrintable converts with the local 8-bit encoding; the newline is appended first so the whole
// message goes out in one fputs.
void say(FILE *stream, const QString &text)
{
    std::fputs(qPrintable(text + QLatin1Char('\n')), stream);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("quendrel-mkdb"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Creates a Quendrel database file (SQLite)."));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("PATH"), QStringLiteral("The database file to create."));
    const QCommandLineOption noDemo(QStringLiteral("no-demo"), QStringLiteral("Leave out the demo departments and staff."));
    const QCommandLineOption synthetic(QStringLiteral("synthetic"),
                                       QStringLiteral("Add N synthetic staff members with sub-records."), QStringLiteral("N"));
    const QCommandLineOption keepExisting(QStringLiteral("keep-existing"),
                                          QStringLiteral("Succeed without change when PATH exists."));
    parser.addOptions({noDemo, synthetic, keepExisting});
    // process() itself answers --help and ends the program on an unknown option or a missing
    // option value.
    parser.process(app);

    const QStringList args = parser.positionalArguments();
    // Exit codes: 2 for wrong usage, 1 when the file cannot be made, 0 for success or a kept file.
    if (args.size() != 1) {
        say(stderr, QStringLiteral("usage: quendrel-mkdb PATH [--no-demo] [--synthetic N] [--keep-existing]"));
        return 2;
    }
    const QString path = args.first();

    CreateOptions options;
    options.demoData = !parser.isSet(noDemo);
    if (parser.isSet(synthetic)) {
        bool ok = false;
        // toInt fails on text such as 5x; 0 passes, and a negative count is refused.
        options.syntheticStaff = parser.value(synthetic).toInt(&ok);
        if (!ok || options.syntheticStaff < 0) {
            say(stderr, QStringLiteral("quendrel-mkdb: --synthetic needs a whole number of at least 0"));
            return 2;
        }
    }

    // QFileInfo::exists is also true for a folder, so a folder at PATH is refused or kept just
    // like a file.
    if (QFileInfo::exists(path)) {
        if (parser.isSet(keepExisting)) {
            say(stdout, QStringLiteral("%1 exists, left alone").arg(path));
            return 0;
        }
        say(stderr, QStringLiteral("quendrel-mkdb: %1 exists; not overwritten").arg(path));
        return 1;
    }

    // mkpath succeeds when the folder already exists; a relative PATH is resolved against the
    // current directory.
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
        say(stderr, QStringLiteral("quendrel-mkdb: cannot create the folder of %1").arg(path));
        return 1;
    }
    // Only DbError is caught, and its text is read as UTF-8.
    try {
        CreateEmbeddedDatabase(path, options);
    } catch (const DbError &e) {
        say(stderr, QStringLiteral("quendrel-mkdb: ") + QString::fromUtf8(e.what()));
        return 1;
    }
    // Printed only after the whole creation returned without throwing.
    say(stdout, QStringLiteral("created %1").arg(path));
    return 0;
}
