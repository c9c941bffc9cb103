#pragma once

#include "report_design_canvas.h"
#include "report_property_panel.h"
#include "report_template.h"

#include <QDialog>

class QAction;
class QActionGroup;
class QLabel;
class QUndoStack;
class Report;
class ReportFieldList;

// The modal template designer: the bands of the template stacked on a canvas, a list of the
// bound datasets' fields to drop into them, a property panel for the selected band or object,
// undo of the last steps, a preview with the bound data, and saving back to the template file.
class ReportDesigner : public QDialog {
    Q_OBJECT

public:
    explicit ReportDesigner(Report *report, QWidget *parent = nullptr);

    const ReportTemplate &workingTemplate() const { return m_template; }
    ReportDesignCanvas *canvas() const { return m_canvas; }
    QUndoStack *undoStack() const { return m_undo; }
    bool isModified() const;

    // The editing steps, also reached from the toolbar, menus and canvas.
    void addBand(ReportBand::Type type);
    void addObject(int band, const QPoint &at, ReportObject::Kind kind, const QString &text = {});
    void deleteSelection();
    bool save();
    void preview();
    void pageSetup();
    void embedPicture();
    // Opens the expression editor on the selected object's text or condition, or the current
    // band's condition, and takes what it returns as one step.
    void editExpression(ReportPropertyPanel::ExpressionTarget target);

public Q_SLOTS:
    void undo();
    void redo();

protected:
    void reject() override;

private:
    friend class ReportDesignStep;
    // Replaces the template with a changed copy, as one undoable step.
    void change(const ReportTemplate &after, const QString &what,
                const QList<ReportDesignCanvas::ObjectRef> &select, int band);
    // Shows a template state (from a step being done or undone).
    void restore(const ReportTemplate &state, const QList<ReportDesignCanvas::ObjectRef> &select, int band);
    void showSelection();
    void moveObjects(const QList<ReportDesignCanvas::Move> &moves);
    void resizeBand(int band, int height);
    void editObject(const ReportObject &object);
    void editBand(const ReportBand &band);
    void insertExpression(const QString &expression);
    bool askToSave();
    void updateTitle();

    Report *m_report;
    ReportTemplate m_template;
    QUndoStack *m_undo;
    ReportDesignCanvas *m_canvas;
    ReportFieldList *m_fields;
    ReportPropertyPanel *m_properties;
    QActionGroup *m_tools;
    QLabel *m_status;
};
