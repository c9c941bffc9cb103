#pragma once

#include "report_band.h"
#include "report_object.h"

#include <QWidget>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QFontComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QStackedWidget;
class QTextCharFormat;
class QTextEdit;
class QVBoxLayout;
class QToolButton;

// The designer's property panel: typed editors, in groups, for the selected object or band.
// Each finished edit is reported as the whole changed object or band.
class ReportPropertyPanel : public QWidget {
    Q_OBJECT

public:
    // What the expression editor is asked to edit.
    enum class ExpressionTarget { Text, ObjectCondition, BandCondition };

    explicit ReportPropertyPanel(QWidget *parent = nullptr);

    // The choices offered for field expressions and dataset links.
    void setChoices(const QStringList &fieldExpressions, const QStringList &linkNames);
    void showNothing(int selectedCount = 0);
    void showObject(const ReportObject &object);
    void showBand(const ReportBand &band);
    // Puts the cursor into the text editor of the object shown.
    void editText();
    // Sends a text still being typed before the selection changes.
    void commitText();

Q_SIGNALS:
    void objectEdited(const ReportObject &object);
    void bandEdited(const ReportBand &band);
    // The operator wants to embed a picture file into the object shown.
    void embedPictureRequested();
    void expressionEditorRequested(ReportPropertyPanel::ExpressionTarget target);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *buildObjectPage();
    QWidget *buildBandPage();
    void buildAddInGroups(QVBoxLayout *layout);
    void mergeRichFormat(const QTextCharFormat &format);
    QDoubleSpinBox *lengthBox(double minimum);
    QToolButton *colorButton(QWidget *parent);
    void setButtonColor(QToolButton *button, const QColor &color);
    void objectChanged();
    void bandChanged();

    bool m_loading = false;
    ReportObject m_object;
    ReportBand m_band;
    QStringList m_fields;

    QStackedWidget *m_stack;
    QLabel *m_nothing;
    // object page
    QLabel *m_kindLabel;
    QLineEdit *m_name;
    QDoubleSpinBox *m_x, *m_y, *m_width, *m_height;
    QGroupBox *m_textGroup, *m_fontGroup, *m_alignGroup, *m_frameGroup, *m_pictureGroup;
    QGroupBox *m_richGroup, *m_barcodeGroup, *m_crossGroup;
    QPlainTextEdit *m_text;
    QToolButton *m_insertField;
    QComboBox *m_format;
    QLabel *m_formatLabel;
    QString m_richShown;   // the editor's HTML of the object as shown, to tell a real edit
    QCheckBox *m_wrap, *m_stretch;
    QLineEdit *m_printIf, *m_bandPrintIf;
    QCheckBox *m_shrink;
    QWidget *m_frameSides;
    QToolButton *m_lineColor;
    QLabel *m_lineColorLabel, *m_fillLabel;
    QFontComboBox *m_fontFamily;
    QComboBox *m_fontSize;
    QToolButton *m_bold, *m_italic, *m_underline, *m_color;
    QButtonGroup *m_hAlign, *m_vAlign;
    QCheckBox *m_frameLeft, *m_frameTop, *m_frameRight, *m_frameBottom;
    QDoubleSpinBox *m_lineWidth;
    QToolButton *m_fill;
    QCheckBox *m_noFill;
    QComboBox *m_source;
    QComboBox *m_fit;
    // formatted text
    QTextEdit *m_richText;
    QToolButton *m_richBold, *m_richItalic, *m_richUnderline, *m_richColor, *m_richField;
    QComboBox *m_richSize;
    // angled label
    QLabel *m_angleLabel;
    QDoubleSpinBox *m_angle;
    // bar code
    QComboBox *m_barcodeType;
    QCheckBox *m_showText;
    // cross table
    QComboBox *m_crossLink, *m_rowField, *m_columnField, *m_valueField, *m_function;
    QDoubleSpinBox *m_headerWidth, *m_cellWidth, *m_cellHeight;
    // band page
    QLabel *m_bandType;
    QDoubleSpinBox *m_bandHeight;
    QComboBox *m_link;
    QComboBox *m_condition;
    QCheckBox *m_newPage, *m_repeat;
    QLabel *m_linkLabel, *m_conditionLabel;
};
