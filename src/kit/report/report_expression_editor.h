#pragma once

#include "report_expression.h"

#include <QDialog>
#include <QStringList>

class QLabel;
class QPlainTextEdit;
class QTreeWidget;
class QTreeWidgetItem;
class ReportDataLink;

// The designer's expression editor: the text of an object (or a condition) with the fields of
// each bound link, the variables and the functions with their arguments to insert by
// double-click, and a line that shows where an expression cannot be parsed, or names a field
// its link lacks, as it is typed.
class ReportExpressionEditor : public QDialog {
    Q_OBJECT

public:
    // condition: the text is one expression (a print condition), not a text with brackets.
    ReportExpressionEditor(const QList<ReportDataLink *> &links, const QStringList &variables, const QString &text,
                           bool condition, QWidget *parent = nullptr);

    QString text() const;
    void setText(const QString &text);
    // What the check line shows: "正确", or the message with its position.
    QString problem() const;
    QTreeWidget *choices() const { return m_choices; }
    // Inserts an item's expression at the cursor, as a double-click does.
    void insert(QTreeWidgetItem *item);

private:
    void check();

    bool m_condition;
    ReportExpression::KnownFields m_known;
    QTreeWidget *m_choices;
    QPlainTextEdit *m_text;
    QLabel *m_problem;
    QLabel *m_help;
};
