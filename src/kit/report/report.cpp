/*
 * Holds one report's template, the dataset links it reads and the handlers through which it talks
 * to the operator, and hands them to the builder, the preview and the designer. LoadFromFile and
 * saveTemplate keep m_fileName, m_template, m_loaded, m_unreadableFile and m_loadError in step.
 * prepareReport and ShowReport use the template only while m_loaded is set, and saveTemplate
 * writes under the name the last load chose. message, ask, askFile and now fall back to Qt dialogs
 * and the system clock when no handler is set.
 */
#include "report.h"

#include "report_data_link.h"
#include "report_designer.h"
#include "report_preview.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>

const QString Report::TemplateSuffix = QStringLiteral("rmf");

Report::Report(const QString &name)
    : m_name(name)
{
}

void Report::addLink(ReportDataLink *link)
{
    // A null link is ignored, and a link already known is not added again, so links() lists each
    // link at most once.
    if (link && !m_links.contains(link))
        m_links.append(link);
}

ReportDataLink *Report::link(const QString &name) const
{
    for (ReportDataLink *l : m_links) {
        // Names compare case-insensitively; of two links whose names differ only in case, the one
        // added first is found.
        if (l->name().compare(name, Qt::CaseInsensitive) == 0)
            return l;
    }
    return nullptr;
}

bool Report::LoadFromFile(const QString &fileName)
{
    QString path = fileName;
    // Only a name with no suffix gets one: "staff" becomes "staff.rmf", while "staff.txt" is kept
    // as given.
    if (QFileInfo(path).suffix().isEmpty())
        path += QLatin1Char('.') + TemplateSuffix;
    // The name is recorded before any check, so that a save after a failed load writes under the
    // requested name.
    m_fileName = path;
    // Cleared before anything can fail, so a failed load never leaves the previous template
    // printable.
    m_template = ReportTemplate();
    m_loaded = false;
    m_unreadableFile = false;
    m_loadError.clear();
    const QString shown = QDir::toNativeSeparators(path);
    if (!QFileInfo(path).isFile()) {
        m_loadError = QStringLiteral("报表模板文件不存在：%1").arg(shown);
        return false;
    }
    QString why;
    // Loaded into a local so that m_template stays empty unless the whole file reads.
    ReportTemplate loaded;
    if (!loaded.loadFile(path, &why)) {
        // Marks a file that exists but did not read, so that the next save keeps a copy of it
        // first.
        m_unreadableFile = true;
        m_loadError = QStringLiteral("报表模板文件无法读取：%1（%2）").arg(shown, why);
        return false;
    }
    m_template = loaded;
    m_loaded = true;
    return true;
}

void Report::setReportTemplate(const ReportTemplate &reportTemplate)
{
    m_template = reportTemplate;
    m_loaded = true;
    m_loadError.clear();
}

bool Report::saveTemplate(const ReportTemplate &reportTemplate, QString *error)
{
    if (m_fileName.isEmpty()) {
        if (error)
            *error = QStringLiteral("没有指定报表模板文件");
        return false;
    }
    // A stale backup is removed first because QFile::copy does not overwrite an existing file;
    // when the copy fails, nothing is written.
    if (m_unreadableFile) {
        const QString backup = m_fileName + QStringLiteral(".bak");
        QFile::remove(backup);
        if (!QFile::copy(m_fileName, backup)) {
            if (error)
                *error = QStringLiteral("无法保留原模板文件：%1").arg(QDir::toNativeSeparators(backup));
            return false;
        }
    }
    if (!reportTemplate.saveFile(m_fileName, error))
        return false;
    // After a successful write the file reads again, so a later save makes no new backup;
    // setReportTemplate also sets m_loaded and clears the load error.
    m_unreadableFile = false;
    setReportTemplate(reportTemplate);
    return true;
}

ReportBuilder::Environment Report::environment() const
{
    ReportBuilder::Environment env;
    env.links = m_links;
    env.variables = m_valueHandler;
    // Taken once per build, so every date and time printed in one build comes from the same
    // moment.
    env.now = now();
    return env;
}

ReportDocument Report::prepareReport()
{
    // Without a loaded template the document is empty; nothing is built from a default template.
    if (!m_loaded)
        return {};
    return prepareReport(m_template);
}

ReportDocument Report::prepareReport(const ReportTemplate &reportTemplate)
{
    ReportBuilder builder(reportTemplate, environment());
    return builder.build();
}

void Report::ShowReport(QWidget *parent)
{
    if (!m_loaded) {
        message(m_loadError.isEmpty() ? QStringLiteral("没有载入报表模板") : m_loadError);
        return;
    }
    ReportPreview preview(this, prepareReport(), parent);
    // When the preview changes the page setup, the lambda stores the setup in this report's
    // template and rebuilds the pages from it; it writes no file.
    preview.setRebuild([this](const ReportPageSetup &page) {
        m_template.page = page;
        return prepareReport();
    }, m_template.page);
    preview.exec();
}

void Report::DesignReport(QWidget *parent)
{
    ReportDesigner designer(this, parent);
    designer.exec();
}

void Report::message(const QString &text) const
{
    // A set handler takes every message; without one, a warning box opens on the active window.
    if (m_messageHandler)
        m_messageHandler(text);
    else
        QMessageBox::warning(QApplication::activeWindow(), QStringLiteral("Quendrel"), text);
}

QMessageBox::StandardButton Report::ask(const QString &text) const
{
    if (m_questionHandler)
        return m_questionHandler(text);
    return QMessageBox::question(QApplication::activeWindow(), QStringLiteral("提示信息"), text,
                                 QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
}

QString Report::askFile(bool save, const QString &caption, const QString &filter,
                        const QString &proposed) const
{
    // An empty string from either path means the operator cancelled.
    if (m_fileAsker)
        return m_fileAsker(save, caption, filter, proposed);
    QWidget *parent = QApplication::activeWindow();
    return save ? QFileDialog::getSaveFileName(parent, caption, proposed, filter)
                : QFileDialog::getOpenFileName(parent, caption, proposed, filter);
}

QDateTime Report::now() const
{
    // An installed clock lets tests fix the printed date and time.
    return m_clock ? m_clock() : QDateTime::currentDateTime();
}
