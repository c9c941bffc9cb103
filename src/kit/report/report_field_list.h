#pragma once

#include <QStringList>
#include <QTreeWidget>

class ReportDataLink;

// The fields of the bound dataset links and the report's variables, as expressions that can
// be dragged onto a band (or double-clicked into the selected text).
class ReportFieldList : public QTreeWidget {
    Q_OBJECT

public:
    explicit ReportFieldList(QWidget *parent = nullptr);

    void fill(const QList<ReportDataLink *> &links, const QStringList &variables);
    // Every field expression offered, "[link.field]".
    QStringList fieldExpressions() const { return m_fields; }

Q_SIGNALS:
    void expressionActivated(const QString &expression);

protected:
    QStringList mimeTypes() const override;
    QMimeData *mimeData(const QList<QTreeWidgetItem *> &items) const override;

private:
    QStringList m_fields;
};
