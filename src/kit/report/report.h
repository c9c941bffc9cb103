#pragma once

#include "report_builder.h"
#include "report_document.h"
#include "report_template.h"

#include <QDateTime>
#include <QList>
#include <QMessageBox>
#include <QString>
#include <QVariant>

#include <functional>

class QWidget;
class ReportDataLink;

// A report object: the application keeps one per kind of printing (MyRMReport for the staff
// archive, MyRMGridReport for the record lists). A printing window points the shared dataset
// links at its own datasets, loads a template and shows or designs it.
//
// Everything the report says to the operator and every file it asks for goes through the
// handlers below, so the application decides how messages look and tests can answer them.
class Report {
public:
    // Answers a variable of the templates by its exact name; an invalid QVariant is no answer.
    using ValueHandler = std::function<QVariant(const QString &name)>;
    using MessageHandler = std::function<void(const QString &text)>;
    // Asks for a file: save or open, caption, filter, proposed name; empty when cancelled.
    using FileAsker = std::function<QString(bool save, const QString &caption,
                                            const QString &filter, const QString &proposed)>;
    using Clock = std::function<QDateTime()>;
    // Asks a question with Yes, No and Cancel (captioned "提示信息").
    using QuestionHandler = std::function<QMessageBox::StandardButton(const QString &text)>;

    static const QString TemplateSuffix;   // "rmf", added to a name without an extension

    explicit Report(const QString &name);
    Report(const Report &) = delete;
    Report &operator=(const Report &) = delete;

    QString name() const { return m_name; }

    // Makes a link known to this report; the links stay the caller's.
    void addLink(ReportDataLink *link);
    const QList<ReportDataLink *> &links() const { return m_links; }
    ReportDataLink *link(const QString &name) const;

    void setValueHandler(ValueHandler handler) { m_valueHandler = std::move(handler); }
    void setMessageHandler(MessageHandler handler) { m_messageHandler = std::move(handler); }
    void setFileAsker(FileAsker asker) { m_fileAsker = std::move(asker); }
    void setClock(Clock clock) { m_clock = std::move(clock); }
    void setQuestionHandler(QuestionHandler handler) { m_questionHandler = std::move(handler); }
    // The variable names the value handler answers, offered in the designer's field list.
    void setVariableNames(const QStringList &names) { m_variableNames = names; }
    QStringList variableNames() const { return m_variableNames; }

    // Loads a template; ".rmf" is added to a name without an extension. When the file is
    // missing or unreadable the report holds no template any more (never the previous one:
    // a work card must not print as an archive) and false is returned.
    bool LoadFromFile(const QString &fileName);
    QString fileName() const { return m_fileName; }
    bool isLoaded() const { return m_loaded; }
    // Why the last load failed, for the operator.
    QString loadError() const { return m_loadError; }
    const ReportTemplate &reportTemplate() const { return m_template; }
    void setReportTemplate(const ReportTemplate &reportTemplate);
    // Saves a template under the loaded name and makes it this report's template. A file that
    // was there but could not be read is kept beside it as "<name>.bak".
    bool saveTemplate(const ReportTemplate &reportTemplate, QString *error);

    // Builds the pages of the loaded template from the bound links (no window needed).
    ReportDocument prepareReport();
    ReportDocument prepareReport(const ReportTemplate &reportTemplate);
    ReportBuilder::Environment environment() const;

    // Builds the pages and shows them in the modal preview; returns when the preview closes.
    // Without a template it says which file is missing and shows nothing.
    void ShowReport(QWidget *parent = nullptr);
    // Opens the modal designer on the loaded template, or on an empty one that saves under
    // the requested name.
    void DesignReport(QWidget *parent = nullptr);

    void message(const QString &text) const;
    QMessageBox::StandardButton ask(const QString &text) const;
    QString askFile(bool save, const QString &caption, const QString &filter,
                    const QString &proposed) const;
    QDateTime now() const;

private:
    QString m_name;
    QList<ReportDataLink *> m_links;
    ValueHandler m_valueHandler;
    MessageHandler m_messageHandler;
    FileAsker m_fileAsker;
    Clock m_clock;
    QuestionHandler m_questionHandler;
    QStringList m_variableNames;

    ReportTemplate m_template;
    QString m_fileName;
    bool m_loaded = false;
    bool m_unreadableFile = false;
    QString m_loadError;
};
