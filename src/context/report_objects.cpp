/*
 * Sets up the two report objects with the seven shared dataset links, the UiServices prompter,
 * file dialogs and clock, and each object's own variable names and value handler. bind pairs each
 * link's report source with a connection to its dataset's destroyed signal, so a vanishing dataset
 * unbinds its link itself.
 */
#include "report_objects.h"

#include "clock.h"
#include "file_dialogs.h"
#include "program_folder.h"
#include "program_globals.h"
#include "prompter.h"
#include "ui_services.h"

namespace {

// Counts the custom attribute variables zdysx1 … zdysx21, whose captions sit at indexes 0 … 20 of
// attributeCaptions.
constexpr int kAttributeCount = 21;

void wireToUiServices(Report &report)
{
    report.setMessageHandler([](const QString &text) { UiServices::prompter().info(text); });
    report.setQuestionHandler([](const QString &text) {
        switch (UiServices::prompter().askYesNoCancel(text)) {
        case Prompter::Answer::Yes:
            return QMessageBox::Yes;
        case Prompter::Answer::No:
            return QMessageBox::No;
        // Any other answer, Cancel included, reaches the report as Cancel.
        default:
            return QMessageBox::Cancel;
        }
    });
    report.setFileAsker([](bool save, const QString &caption, const QString &filter, const QString &proposed) {
        // Open dialogs start in the Reports folder of the program folder; save dialogs start at
        // the name the report proposes.
        return save ? UiServices::fileDialogs().saveFile(caption, proposed, filter)
                    : UiServices::fileDialogs().openFile(caption, filter, ProgramFile(QStringLiteral("Reports")));
    });
    report.setClock([] { return UiServices::clock().now(); });
}

} // namespace

ReportObjects::ReportObjects()
{
    for (Report *r : {&MyRMReport, &MyRMGridReport}) {
        for (ReportDataLink *l : {&MyRMDBDataSet, &gzjlRMDBDataSet, &jyjlRMDBDataSet, &shgxRMDBDataSet,
                                  &TJJLRMDBDataSet, &PXJLRMDBDataSet, &PhotoDBDataSet})
            r->addLink(l);
        wireToUiServices(*r);
    }
    MyRMReport.setValueHandler([this](const QString &name) { return MyRMReportGetValue(name); });
    QStringList names{QStringLiteral("dwmc")};
    for (int n = 1; n <= kAttributeCount; ++n)
        names << QStringLiteral("zdysx%1").arg(n);
    MyRMReport.setVariableNames(names);
    MyRMGridReport.setValueHandler(&ReportObjects::MyRMGridReportGetValue);
    MyRMGridReport.setVariableNames({QStringLiteral("dwmc"), QStringLiteral("cxrq")});
}

ReportObjects::~ReportObjects()
{
    // Without this, a dataset outliving the report objects would, when destroyed, call bind on an
    // object that is gone.
    for (const Binding &b : std::as_const(m_bindings))
        QObject::disconnect(b.destroyed);
}

void ReportObjects::bind(ReportDataLink &link, DataSet *dataSet)
{
    // The old connection is cut first; left in place, the earlier dataset's destruction would
    // later unbind the link's new source.
    if (const auto it = m_bindings.constFind(&link); it != m_bindings.cend()) {
        QObject::disconnect(it->destroyed);
        m_bindings.erase(it);
    }
    link.setSource(nullptr);
    if (!dataSet)
        return;
    Binding b;
    b.source = std::make_shared<DataSetReportSource>(dataSet);
    b.destroyed = QObject::connect(dataSet, &QObject::destroyed, [this, l = &link] { bind(*l, nullptr); });
    link.setSource(b.source.get());
    // The shared pointer in the hash keeps the source alive for as long as the link holds its raw
    // pointer.
    m_bindings.insert(&link, b);
}

QVariant ReportObjects::MyRMReportGetValue(const QString &name) const
{
    if (name == QLatin1String("dwmc"))
        return OrgName;
    if (name.startsWith(QLatin1String("zdysx"))) {
        bool number = false;
        const int n = name.mid(5).toInt(&number);
        // Rebuilding the name turns away forms toInt also accepts, such as "zdysx01"; a caption
        // missing from the list gives an empty text.
        if (number && n >= 1 && n <= kAttributeCount && QStringLiteral("zdysx%1").arg(n) == name)
            return attributeCaptions.value(n - 1);
    }
    return QVariant();
}

QVariant ReportObjects::MyRMGridReportGetValue(const QString &name)
{
    if (name == QLatin1String("dwmc"))
        return OrgName;
    if (name == QLatin1String("cxrq"))
        return QueryDateText;
    return QVariant();
}
