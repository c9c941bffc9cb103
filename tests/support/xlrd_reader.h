// A workbook as another program reads it: python3's xlrd, so that tests check what a reader of
// an exported file gets.
#pragma once

#include <QDebug>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QVariant>

// The python3 that has xlrd: Debian's own first, then whatever the PATH offers; empty when none.
inline QString pythonWithXlrd()
{
    for (const QString &candidate : {QStringLiteral("/usr/bin/python3"),
                                     QStandardPaths::findExecutable(QStringLiteral("python3"))}) {
        if (candidate.isEmpty() || !QFile::exists(candidate))
            continue;
        QProcess probe;
        probe.start(candidate, {QStringLiteral("-c"), QStringLiteral("import xlrd")});
        if (probe.waitForFinished(30000) && probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 0)
            return candidate;
    }
    return {};
}

// The first sheet as xlrd reads it: every row's cells, a number cell as a number (a whole one may
// come as an integer), a text cell as its text, any other cell as its value's text (an empty
// cell as an empty text).
inline QList<QVariantList> xlrdCells(const QString &python, const QString &path)
{
    static const char *const script = R"(
import json, sys, xlrd
s = xlrd.open_workbook(sys.argv[1]).sheet_by_index(0)
def cell(r, c):
    v = s.cell_value(r, c)
    return v if s.cell_type(r, c) == xlrd.XL_CELL_NUMBER else str(v)
sys.stdout.write(json.dumps([[cell(r, c) for c in range(s.ncols)] for r in range(s.nrows)], ensure_ascii=False))
)";
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PYTHONIOENCODING"), QStringLiteral("utf-8"));
    process.setProcessEnvironment(env);
    process.start(python, {QStringLiteral("-c"), QString::fromUtf8(script), path});
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        qWarning() << "xlrd failed:" << process.readAllStandardError();
    QList<QVariantList> rows;
    for (const QJsonValue &row : QJsonDocument::fromJson(process.readAllStandardOutput()).array())
        rows << row.toArray().toVariantList();
    return rows;
}

// The same with every cell as text.
inline QList<QStringList> xlrdRows(const QString &python, const QString &path)
{
    QList<QStringList> rows;
    for (const QVariantList &row : xlrdCells(python, path)) {
        QStringList cells;
        for (const QVariant &cell : row)
            cells << (cell.typeId() == QMetaType::QString ? cell.toString() : QString::number(cell.toDouble(), 'g', 17));
        rows << cells;
    }
    return rows;
}
