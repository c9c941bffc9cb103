/*
 * Builds the designer's property panel as a stack of three pages: a message when no single item is
 * selected, a scrolling page for one report object, and a page for one band. showObject and
 * showBand copy the item into the widgets while m_loading is set, so that the widgets' own change
 * signals are ignored. After that, every user edit calls objectChanged or bandChanged. That call
 * starts from the stored copy, overwrites only the fields that apply to the item's kind, stores
 * the result and emits objectEdited or bandEdited. setChoices supplies the field expressions and
 * data set names that the menus and lists offer.
 */
#include "report_property_panel.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QFontComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTextCharFormat>
#include <QTextEdit>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The Chinese names of font sizes, as the clerks know them.
const QList<QPair<QString, double>> NamedSizes = {
    { QStringLiteral("初号"), 42 }, { QStringLiteral("小初"), 36 }, { QStringLiteral("一号"), 26 },
    { QStringLiteral("小一"), 24 }, { QStringLiteral("二号"), 22 }, { QStringLiteral("小二"), 18 },
    { QStringLiteral("三号"), 16 }, { QStringLiteral("小三"), 15 }, { QStringLiteral("四号"), 14 },
    { QStringLiteral("小四"), 12 }, { QStringLiteral("五号"), 10.5 }, { QStringLiteral("小五"), 9 },
    { QStringLiteral("六号"), 7.5 }, { QStringLiteral("小六"), 6.5 },
};

// The empty first choice lets the user clear the format; the rest are date patterns and number
// patterns.
const QStringList FormatChoices = {
    QString(), QStringLiteral("yyyy-MM-dd"), QStringLiteral("yyyy年MM月dd日"), QStringLiteral("yyyy.MM"),
    QStringLiteral("yyyy年MM月"), QStringLiteral("0"), QStringLiteral("0.00"), QStringLiteral("#,##0.00"),
};

// Compares exactly, which works because both sides come from the same literals: 10.5 gives "五号",
// while 11 has no name and gives "11".
QString sizeText(double size)
{
    for (const auto &named : NamedSizes) {
        if (named.second == size)
            return named.first;
    }
    return QString::number(size);
}

// Names are looked up first, then plain numbers. It returns 0 for text that does not parse, for a
// size that is not positive and for a size above 400. For example, "小四" gives 12, " 13.5 " gives
// 13.5 and "abc" gives 0. Callers treat 0 as "keep the old size".
double sizeFromText(const QString &text)
{
    for (const auto &named : NamedSizes) {
        if (named.first == text.trimmed())
            return named.second;
    }
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    return ok && v > 0 && v <= 400 ? v : 0;
}

// Has no connections of its own; each caller wires the button to what it changes.
QToolButton *toggle(const QString &text, const QString &tip)
{
    auto *b = new QToolButton;
    b->setText(text);
    b->setToolTip(tip);
    b->setCheckable(true);
    b->setAutoRaise(true);
    return b;
}

} // namespace

// The order of addWidget fixes the stack indices: 0 for the message, 1 for the object page and 2
// for the band page. showNothing, showObject, showBand, editText and commitText all rely on these
// numbers.
ReportPropertyPanel::ReportPropertyPanel(QWidget *parent)
    : QWidget(parent)
{
    m_stack = new QStackedWidget(this);
    m_nothing = new QLabel;
    m_nothing->setWordWrap(true);
    m_nothing->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    m_nothing->setMargin(8);
    m_stack->addWidget(m_nothing);
    auto *objectScroll = new QScrollArea;
    objectScroll->setWidgetResizable(true);
    objectScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Built before the minimum width is measured, so that the measurement covers every group,
    // add-in groups included.
    QWidget *objectPage = buildObjectPage();
    objectScroll->setWidget(objectPage);
    // The page scrolls only down: the panel is never narrower than the page's widest row.
    objectScroll->setMinimumWidth(objectPage->minimumSizeHint().width() + 2 * objectScroll->frameWidth()
                                  + objectScroll->style()->pixelMetric(QStyle::PM_ScrollBarExtent));
    m_stack->addWidget(objectScroll);
    m_stack->addWidget(buildBandPage());
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_stack);
    setMinimumWidth(260);
    // The panel sits in the designer's dialog, where Enter presses the default button: Enter in
    // a size box only confirms the number, so none of the panel's buttons may become the default.
    for (QPushButton *b : findChildren<QPushButton *>())
        b->setAutoDefault(false);
    // Starts on the message page.
    showNothing();
}

// Lengths show in millimetres with one decimal, while objects store tenths: objectChanged
// multiplies by 10 and rounds. Because keyboard tracking is off, typing "12.5" emits a single
// valueChanged when the value is confirmed rather than one per keystroke.
QDoubleSpinBox *ReportPropertyPanel::lengthBox(double minimum)
{
    auto *box = new QDoubleSpinBox;
    box->setMinimumWidth(70);
    box->setDecimals(1);
    box->setRange(minimum, 5000);
    box->setSingleStep(1);
    box->setKeyboardTracking(false);
    // The setValue calls in showObject also come through here; objectChanged ignores them while
    // m_loading is set.
    connect(box, &QDoubleSpinBox::valueChanged, this, [this] { objectChanged(); });
    return box;
}

// The chosen colour lives in the button's "color" property, which objectChanged reads back. A
// cancelled dialog returns an invalid colour and changes nothing.
QToolButton *ReportPropertyPanel::colorButton(QWidget *parent)
{
    auto *b = new QToolButton(parent);
    b->setToolTip(QStringLiteral("选择颜色"));
    b->setMinimumWidth(40);
    connect(b, &QToolButton::clicked, this, [this, b] {
        const QColor chosen = QColorDialog::getColor(b->property("color").value<QColor>(), this);
        if (!chosen.isValid())
            return;
        setButtonColor(b, chosen);
        // Picking a fill colour also clears "no fill". The blocker stops that checkbox's toggled
        // signal from causing a second objectChanged, so one pick emits one edit.
        if (b == m_fill) {
            const QSignalBlocker block(m_noFill);
            m_noFill->setChecked(false);
        }
        objectChanged();
    });
    return b;
}

// An invalid colour, which means a transparent fill, shows as a white swatch, while the property
// keeps the invalid colour.
void ReportPropertyPanel::setButtonColor(QToolButton *button, const QColor &color)
{
    button->setProperty("color", color);
    QPixmap swatch(24, 12);
    swatch.fill(color.isValid() ? color : QColor(Qt::white));
    button->setIcon(QIcon(swatch));
}

// Every group for every kind is built once here; showObject then only shows or hides them for the
// selected kind.
QWidget *ReportPropertyPanel::buildObjectPage()
{
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    m_kindLabel = new QLabel;
    QFont bold = m_kindLabel->font();
    bold.setBold(true);
    m_kindLabel->setFont(bold);
    layout->addWidget(m_kindLabel);

    auto *place = new QGroupBox(QStringLiteral("位置和大小（毫米）"));
    auto *grid = new QGridLayout(place);
    m_name = new QLineEdit;
    // A name that is left blank is ignored in objectChanged, which keeps the old name.
    connect(m_name, &QLineEdit::editingFinished, this, [this] { objectChanged(); });
    // Position may go negative down to -5000 mm, but width and height may not.
    m_x = lengthBox(-5000);
    m_y = lengthBox(-5000);
    m_width = lengthBox(0);
    m_height = lengthBox(0);
    m_stretch = new QCheckBox;
    connect(m_stretch, &QCheckBox::toggled, this, [this] { objectChanged(); });
    grid->addWidget(new QLabel(QStringLiteral("名称")), 0, 0);
    grid->addWidget(m_name, 0, 1, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("左")), 1, 0);
    grid->addWidget(m_x, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("上")), 1, 2);
    grid->addWidget(m_y, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("宽")), 2, 0);
    grid->addWidget(m_width, 2, 1);
    grid->addWidget(new QLabel(QStringLiteral("高")), 2, 2);
    grid->addWidget(m_height, 2, 3);
    grid->addWidget(m_stretch, 3, 0, 1, 4);
    m_printIf = new QLineEdit;
    m_printIf->setToolTip(QStringLiteral("条件成立时才打印，如 [MyRMDBDataSet.BZ] <> ''；空白表示总是打印"));
    connect(m_printIf, &QLineEdit::editingFinished, this, [this] { objectChanged(); });
    // The panel does not edit the condition here; it asks its owner to open the expression editor.
    auto *printIfButton = new QToolButton;
    printIfButton->setText(QStringLiteral("…"));
    connect(printIfButton, &QToolButton::clicked, this,
            [this] { Q_EMIT expressionEditorRequested(ExpressionTarget::ObjectCondition); });
    grid->addWidget(new QLabel(QStringLiteral("打印条件")), 4, 0);
    grid->addWidget(m_printIf, 4, 1, 1, 2);
    grid->addWidget(printIfButton, 4, 3);
    m_shrink = new QCheckBox(QStringLiteral("不打印或文字为空时收起所在的行"));
    connect(m_shrink, &QCheckBox::toggled, this, [this] { objectChanged(); });
    grid->addWidget(m_shrink, 5, 0, 1, 4);
    layout->addWidget(place);
    // What is particular to an add-in object comes first, above the text and font.
    buildAddInGroups(layout);

    m_textGroup = new QGroupBox(QStringLiteral("文本"));
    auto *textLayout = new QVBoxLayout(m_textGroup);
    m_text = new QPlainTextEdit;
    m_text->setObjectName(QStringLiteral("objectText"));
    m_text->setToolTip(QStringLiteral("[数据集.字段] 取字段值，[变量] 取变量值，[[ 表示字符 ["));
    m_text->setFixedHeight(90);
    // m_text has no change signal connected, so typed text reaches the object only through
    // commitText, on focus loss or after a field is inserted.
    m_text->installEventFilter(this);
    textLayout->addWidget(m_text);
    auto *textRow = new QHBoxLayout;
    m_insertField = new QToolButton;
    m_insertField->setText(QStringLiteral("插入字段"));
    m_insertField->setPopupMode(QToolButton::InstantPopup);
    // The menu starts empty and is filled by setChoices.
    m_insertField->setMenu(new QMenu(m_insertField));
    textRow->addWidget(m_insertField);
    auto *editText = new QToolButton;
    editText->setText(QStringLiteral("表达式…"));
    editText->setToolTip(QStringLiteral("在表达式编辑器中编辑文字：字段、变量、函数和合计"));
    connect(editText, &QToolButton::clicked, this,
            [this] { Q_EMIT expressionEditorRequested(ExpressionTarget::Text); });
    textRow->addWidget(editText);
    textRow->addStretch();
    m_formatLabel = new QLabel(QStringLiteral("显示格式"));
    textRow->addWidget(m_formatLabel);
    m_format = new QComboBox;
    m_format->setEditable(true);
    m_format->addItems(FormatChoices);
    m_format->setToolTip(QStringLiteral("日期如 yyyy年MM月dd日，数字如 #,##0.00"));
    m_format->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_format->setMinimumContentsLength(10);
    // Typed formats arrive through the line edit's editingFinished, and picked ones through
    // activated.
    connect(m_format->lineEdit(), &QLineEdit::editingFinished, this, [this] { objectChanged(); });
    connect(m_format, &QComboBox::activated, this, [this] { objectChanged(); });
    textRow->addWidget(m_format);
    textLayout->addLayout(textRow);
    m_wrap = new QCheckBox(QStringLiteral("自动换行"));
    connect(m_wrap, &QCheckBox::toggled, this, [this] { objectChanged(); });
    textLayout->addWidget(m_wrap);
    layout->addWidget(m_textGroup);

    m_fontGroup = new QGroupBox(QStringLiteral("字体"));
    auto *fontLayout = new QGridLayout(m_fontGroup);
    m_fontFamily = new QFontComboBox;
    m_fontFamily->setEditable(true);
    m_fontFamily->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_fontFamily->setMinimumContentsLength(8);
    connect(m_fontFamily, &QFontComboBox::activated, this, [this] { objectChanged(); });
    connect(m_fontFamily->lineEdit(), &QLineEdit::editingFinished, this, [this] { objectChanged(); });
    // The named Chinese sizes come first, then plain point sizes; sizeFromText accepts both.
    m_fontSize = new QComboBox;
    m_fontSize->setEditable(true);
    for (const auto &named : NamedSizes)
        m_fontSize->addItem(named.first);
    for (int s : { 8, 9, 10, 11, 12, 14, 16, 18, 20, 24, 28, 36 })
        m_fontSize->addItem(QString::number(s));
    connect(m_fontSize, &QComboBox::activated, this, [this] { objectChanged(); });
    connect(m_fontSize->lineEdit(), &QLineEdit::editingFinished, this, [this] { objectChanged(); });
    m_bold = toggle(QStringLiteral("粗"), QStringLiteral("粗体"));
    m_italic = toggle(QStringLiteral("斜"), QStringLiteral("斜体"));
    m_underline = toggle(QStringLiteral("下划线"), QStringLiteral("下划线"));
    for (QToolButton *b : { m_bold, m_italic, m_underline })
        connect(b, &QToolButton::toggled, this, [this] { objectChanged(); });
    // m_color shares the font colour with m_lineColor; showObject sets both from the same o.color.
    m_color = colorButton(m_fontGroup);
    fontLayout->addWidget(m_fontFamily, 0, 0, 1, 4);
    fontLayout->addWidget(new QLabel(QStringLiteral("字号")), 1, 0);
    fontLayout->addWidget(m_fontSize, 1, 1, 1, 3);
    auto *styleRow = new QHBoxLayout;
    styleRow->addWidget(m_bold);
    styleRow->addWidget(m_italic);
    styleRow->addWidget(m_underline);
    styleRow->addStretch();
    styleRow->addWidget(new QLabel(QStringLiteral("颜色")));
    styleRow->addWidget(m_color);
    fontLayout->addLayout(styleRow, 2, 0, 1, 4);
    layout->addWidget(m_fontGroup);

    m_alignGroup = new QGroupBox(QStringLiteral("对齐"));
    auto *alignLayout = new QGridLayout(m_alignGroup);
    // Each button's id is its Qt alignment flag, so checkedId in objectChanged maps straight back
    // to Qt::Alignment. QButtonGroup is exclusive by default, so one button per row stays checked.
    m_hAlign = new QButtonGroup(this);
    m_vAlign = new QButtonGroup(this);
    const QList<QPair<QString, int>> hs = { { QStringLiteral("左"), int(Qt::AlignLeft) },
                                            { QStringLiteral("中"), int(Qt::AlignHCenter) },
                                            { QStringLiteral("右"), int(Qt::AlignRight) } };
    const QList<QPair<QString, int>> vs = { { QStringLiteral("上"), int(Qt::AlignTop) },
                                            { QStringLiteral("中"), int(Qt::AlignVCenter) },
                                            { QStringLiteral("下"), int(Qt::AlignBottom) } };
    alignLayout->addWidget(new QLabel(QStringLiteral("水平")), 0, 0);
    alignLayout->addWidget(new QLabel(QStringLiteral("垂直")), 1, 0);
    for (int i = 0; i < 3; ++i) {
        QToolButton *h = toggle(hs.at(i).first, QStringLiteral("水平") + hs.at(i).first);
        QToolButton *v = toggle(vs.at(i).first, QStringLiteral("垂直") + vs.at(i).first);
        m_hAlign->addButton(h, hs.at(i).second);
        m_vAlign->addButton(v, vs.at(i).second);
        alignLayout->addWidget(h, 0, i + 1);
        alignLayout->addWidget(v, 1, i + 1);
    }
    // idClicked comes only from user clicks, not from the setChecked calls in showObject.
    connect(m_hAlign, &QButtonGroup::idClicked, this, [this] { objectChanged(); });
    connect(m_vAlign, &QButtonGroup::idClicked, this, [this] { objectChanged(); });
    m_angleLabel = new QLabel(QStringLiteral("角度"));
    m_angle = new QDoubleSpinBox;
    m_angle->setObjectName(QStringLiteral("angle"));
    // The angle is stored as typed, in degrees counter-clockwise, from -360 to 360.
    m_angle->setRange(-360, 360);
    m_angle->setDecimals(1);
    m_angle->setSingleStep(15);
    m_angle->setSuffix(QStringLiteral("°"));
    m_angle->setKeyboardTracking(false);
    m_angle->setToolTip(QStringLiteral("逆时针旋转的角度，绕对象框的中心"));
    connect(m_angle, &QDoubleSpinBox::valueChanged, this, [this] { objectChanged(); });
    alignLayout->addWidget(m_angleLabel, 2, 0);
    alignLayout->addWidget(m_angle, 2, 1, 1, 3);
    layout->addWidget(m_alignGroup);

    m_frameGroup = new QGroupBox(QStringLiteral("边框和线条"));
    auto *frameLayout = new QGridLayout(m_frameGroup);
    // The four side boxes and their buttons sit in one widget, so showObject can hide them
    // together for lines and rectangles.
    m_frameSides = new QWidget;
    auto *sides = new QHBoxLayout;
    sides->setContentsMargins(0, 0, 0, 0);
    m_frameLeft = new QCheckBox(QStringLiteral("左"));
    m_frameTop = new QCheckBox(QStringLiteral("上"));
    m_frameRight = new QCheckBox(QStringLiteral("右"));
    m_frameBottom = new QCheckBox(QStringLiteral("下"));
    for (QCheckBox *c : { m_frameLeft, m_frameTop, m_frameRight, m_frameBottom }) {
        sides->addWidget(c);
        connect(c, &QCheckBox::toggled, this, [this] { objectChanged(); });
    }
    auto *all = new QPushButton(QStringLiteral("全部"));
    auto *none = new QPushButton(QStringLiteral("无"));
    // Each box is blocked while it is set, so "all" or "none" produce one objectChanged instead of
    // up to four.
    auto setSides = [this](bool on) {
        for (QCheckBox *c : { m_frameLeft, m_frameTop, m_frameRight, m_frameBottom }) {
            const QSignalBlocker block(c);
            c->setChecked(on);
        }
        objectChanged();
    };
    connect(all, &QPushButton::clicked, this, [setSides] { setSides(true); });
    connect(none, &QPushButton::clicked, this, [setSides] { setSides(false); });
    auto *sideButtons = new QHBoxLayout;
    sideButtons->setContentsMargins(0, 0, 0, 0);
    sideButtons->addWidget(all);
    sideButtons->addWidget(none);
    sideButtons->addStretch();
    auto *sidesColumn = new QVBoxLayout;
    sidesColumn->setContentsMargins(0, 0, 0, 0);
    sidesColumn->addLayout(sides);
    sidesColumn->addLayout(sideButtons);
    m_frameSides->setLayout(sidesColumn);
    frameLayout->addWidget(m_frameSides, 0, 0, 1, 4);
    frameLayout->addWidget(new QLabel(QStringLiteral("线宽（毫米）")), 1, 0);
    m_lineWidth = new QDoubleSpinBox;
    m_lineWidth->setDecimals(1);
    // From 0 to 10 mm in steps of 0.1, which objectChanged stores as 0 to 100 tenths.
    m_lineWidth->setRange(0, 10);
    m_lineWidth->setSingleStep(0.1);
    m_lineWidth->setKeyboardTracking(false);
    connect(m_lineWidth, &QDoubleSpinBox::valueChanged, this, [this] { objectChanged(); });
    frameLayout->addWidget(m_lineWidth, 1, 1);
    m_lineColorLabel = new QLabel(QStringLiteral("颜色"));
    frameLayout->addWidget(m_lineColorLabel, 1, 2);
    m_lineColor = colorButton(m_frameGroup);
    frameLayout->addWidget(m_lineColor, 1, 3);
    m_fillLabel = new QLabel(QStringLiteral("底色"));
    frameLayout->addWidget(m_fillLabel, 2, 0);
    m_fill = colorButton(m_frameGroup);
    frameLayout->addWidget(m_fill, 2, 1);
    m_noFill = new QCheckBox(QStringLiteral("无底色"));
    connect(m_noFill, &QCheckBox::toggled, this, [this] { objectChanged(); });
    frameLayout->addWidget(m_noFill, 2, 2, 1, 2);
    layout->addWidget(m_frameGroup);

    m_pictureGroup = new QGroupBox(QStringLiteral("图片"));
    auto *pictureLayout = new QFormLayout(m_pictureGroup);
    m_source = new QComboBox;
    m_source->setEditable(true);
    m_source->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_source->setMinimumContentsLength(12);
    m_source->setToolTip(QStringLiteral("存放图片的字段，如 [PhotoDBDataSet.Photo]；空则用嵌入的图片"));
    connect(m_source, &QComboBox::activated, this, [this] { objectChanged(); });
    connect(m_source->lineEdit(), &QLineEdit::editingFinished, this, [this] { objectChanged(); });
    pictureLayout->addRow(QStringLiteral("图片字段"), m_source);
    auto *embed = new QPushButton(QStringLiteral("嵌入图片文件…"));
    // Only forwards the click; choosing and loading the file is left to whoever handles
    // embedPictureRequested.
    connect(embed, &QPushButton::clicked, this, &ReportPropertyPanel::embedPictureRequested);
    pictureLayout->addRow(QString(), embed);
    m_fit = new QComboBox;
    // The item data holds the Fit value, which showObject finds with findData and objectChanged
    // reads back.
    m_fit->addItem(QStringLiteral("保持比例"), int(ReportObject::Fit::KeepAspect));
    m_fit->addItem(QStringLiteral("拉伸填满"), int(ReportObject::Fit::Stretch));
    m_fit->addItem(QStringLiteral("原大居中"), int(ReportObject::Fit::Center));
    connect(m_fit, &QComboBox::activated, this, [this] { objectChanged(); });
    pictureLayout->addRow(QStringLiteral("缩放"), m_fit);
    layout->addWidget(m_pictureGroup);
    layout->addStretch();
    return page;
}

void ReportPropertyPanel::buildAddInGroups(QVBoxLayout *layout)
{
    m_richGroup = new QGroupBox(QStringLiteral("格式文本"));
    auto *richLayout = new QVBoxLayout(m_richGroup);
    auto *richBar = new QHBoxLayout;
    m_richBold = toggle(QStringLiteral("粗"), QStringLiteral("所选文字粗体"));
    m_richBold->setObjectName(QStringLiteral("richBold"));
    m_richItalic = toggle(QStringLiteral("斜"), QStringLiteral("所选文字斜体"));
    m_richUnderline = toggle(QStringLiteral("下划线"), QStringLiteral("所选文字加下划线"));
    // These buttons use clicked, which carries the new checked state and fires only for user
    // clicks. They format the text through mergeRichFormat instead of calling objectChanged
    // directly.
    connect(m_richBold, &QToolButton::clicked, this, [this](bool on) {
        QTextCharFormat f;
        f.setFontWeight(on ? QFont::Bold : QFont::Normal);
        mergeRichFormat(f);
    });
    connect(m_richItalic, &QToolButton::clicked, this, [this](bool on) {
        QTextCharFormat f;
        f.setFontItalic(on);
        mergeRichFormat(f);
    });
    connect(m_richUnderline, &QToolButton::clicked, this, [this](bool on) {
        QTextCharFormat f;
        f.setFontUnderline(on);
        mergeRichFormat(f);
    });
    m_richSize = new QComboBox;
    m_richSize->setEditable(true);
    m_richSize->setToolTip(QStringLiteral("所选文字的字号"));
    for (const auto &named : NamedSizes)
        m_richSize->addItem(named.first);
    // A size that sizeFromText rejects (0) leaves the text unchanged.
    connect(m_richSize, &QComboBox::textActivated, this, [this](const QString &text) {
        const double size = sizeFromText(text);
        if (size <= 0)
            return;
        QTextCharFormat f;
        f.setFontPointSize(size);
        mergeRichFormat(f);
    });
    m_richColor = new QToolButton;
    m_richColor->setText(QStringLiteral("颜色"));
    m_richColor->setToolTip(QStringLiteral("所选文字的颜色"));
    connect(m_richColor, &QToolButton::clicked, this, [this] {
        // The dialog starts from the colour at the cursor.
        const QColor chosen = QColorDialog::getColor(m_richText->textColor(), this);
        if (!chosen.isValid())
            return;
        QTextCharFormat f;
        f.setForeground(chosen);
        mergeRichFormat(f);
    });
    m_richField = new QToolButton;
    m_richField->setText(QStringLiteral("插入字段"));
    m_richField->setPopupMode(QToolButton::InstantPopup);
    m_richField->setMenu(new QMenu(m_richField));
    for (QWidget *w : std::initializer_list<QWidget *>{ m_richBold, m_richItalic, m_richUnderline, m_richSize,
                                                         m_richColor, m_richField })
        richBar->addWidget(w);
    richBar->addStretch();
    richLayout->addLayout(richBar);
    m_richText = new QTextEdit;
    m_richText->setObjectName(QStringLiteral("richText"));
    m_richText->setAcceptRichText(true);
    m_richText->setFixedHeight(140);
    m_richText->setToolTip(QStringLiteral("选中文字后设置格式；[数据集.字段] 取字段值，一个表达式用同一种格式"));
    m_richText->installEventFilter(this);
    // Mirrors the cursor's format onto the buttons as the cursor moves. Any weight at or above
    // Bold counts as bold.
    connect(m_richText, &QTextEdit::currentCharFormatChanged, this, [this](const QTextCharFormat &f) {
        const QSignalBlocker b1(m_richBold), b2(m_richItalic), b3(m_richUnderline);
        m_richBold->setChecked(f.fontWeight() >= QFont::Bold);
        m_richItalic->setChecked(f.fontItalic());
        m_richUnderline->setChecked(f.fontUnderline());
    });
    richLayout->addWidget(m_richText);
    layout->addWidget(m_richGroup);

    m_barcodeGroup = new QGroupBox(QStringLiteral("条码"));
    auto *barcodeLayout = new QFormLayout(m_barcodeGroup);
    m_barcodeType = new QComboBox;
    m_barcodeType->setObjectName(QStringLiteral("barcodeType"));
    m_barcodeType->addItem(QStringLiteral("Code 128"), int(ReportObject::BarcodeType::Code128));
    m_barcodeType->addItem(QStringLiteral("Code 39"), int(ReportObject::BarcodeType::Code39));
    m_barcodeType->addItem(QStringLiteral("EAN-13"), int(ReportObject::BarcodeType::Ean13));
    m_barcodeType->addItem(QStringLiteral("QR 码"), int(ReportObject::BarcodeType::QrCode));
    connect(m_barcodeType, &QComboBox::activated, this, [this] { objectChanged(); });
    barcodeLayout->addRow(QStringLiteral("类型"), m_barcodeType);
    m_showText = new QCheckBox(QStringLiteral("条码下显示文字"));
    m_showText->setObjectName(QStringLiteral("showText"));
    connect(m_showText, &QCheckBox::toggled, this, [this] { objectChanged(); });
    barcodeLayout->addRow(QString(), m_showText);
    layout->addWidget(m_barcodeGroup);

    m_crossGroup = new QGroupBox(QStringLiteral("交叉表"));
    auto *crossLayout = new QFormLayout(m_crossGroup);
    // Editable lists of the fields of the cross table's data set. showObject refills them, and
    // both typed and picked values reach objectChanged.
    auto fieldBox = [this](const QString &tip) {
        auto *box = new QComboBox;
        box->setEditable(true);
        box->setToolTip(tip);
        box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        box->setMinimumContentsLength(10);
        connect(box, &QComboBox::activated, this, [this] { objectChanged(); });
        connect(box->lineEdit(), &QLineEdit::editingFinished, this, [this] { objectChanged(); });
        return box;
    };
    // Not editable: it offers only the blank entry and the names from setChoices, plus the
    // object's own link, which showObject appends when it is missing.
    m_crossLink = new QComboBox;
    m_crossLink->setObjectName(QStringLiteral("crossLink"));
    connect(m_crossLink, &QComboBox::activated, this, [this] { objectChanged(); });
    crossLayout->addRow(QStringLiteral("数据集"), m_crossLink);
    m_rowField = fieldBox(QStringLiteral("其值排成各行的字段"));
    m_rowField->setObjectName(QStringLiteral("rowField"));
    crossLayout->addRow(QStringLiteral("行字段"), m_rowField);
    m_columnField = fieldBox(QStringLiteral("其值排成各列的字段"));
    m_columnField->setObjectName(QStringLiteral("columnField"));
    crossLayout->addRow(QStringLiteral("列字段"), m_columnField);
    m_function = new QComboBox;
    m_function->setObjectName(QStringLiteral("cellFunction"));
    m_function->addItem(QStringLiteral("求和"), int(ReportObject::CellFunction::Sum));
    m_function->addItem(QStringLiteral("计数"), int(ReportObject::CellFunction::Count));
    connect(m_function, &QComboBox::activated, this, [this] { objectChanged(); });
    crossLayout->addRow(QStringLiteral("单元格"), m_function);
    m_valueField = fieldBox(QStringLiteral("求和的字段；计数时为空则数记录，否则数此字段不为空的记录"));
    m_valueField->setObjectName(QStringLiteral("valueField"));
    crossLayout->addRow(QStringLiteral("数值字段"), m_valueField);
    // Cell width and height start at 1 mm, and objectChanged also keeps them at 1 tenth or more,
    // while the row header may shrink to 0.
    m_headerWidth = lengthBox(0);
    crossLayout->addRow(QStringLiteral("行标题宽（毫米）"), m_headerWidth);
    m_cellWidth = lengthBox(1);
    crossLayout->addRow(QStringLiteral("列宽（毫米）"), m_cellWidth);
    m_cellHeight = lengthBox(1);
    crossLayout->addRow(QStringLiteral("行高（毫米）"), m_cellHeight);
    layout->addWidget(m_crossGroup);
}

// Applies the format to the editor's cursor and selection, then commits at once, so a formatting
// click does not wait for focus loss.
void ReportPropertyPanel::mergeRichFormat(const QTextCharFormat &format)
{
    m_richText->mergeCurrentCharFormat(format);
    commitText();
}

QWidget *ReportPropertyPanel::buildBandPage()
{
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    m_bandType = new QLabel;
    QFont bold = m_bandType->font();
    bold.setBold(true);
    m_bandType->setFont(bold);
    layout->addWidget(m_bandType);
    auto *form = new QFormLayout;
    m_bandHeight = new QDoubleSpinBox;
    m_bandHeight->setDecimals(1);
    // From 0 to 3000 mm, stored by bandChanged in tenths.
    m_bandHeight->setRange(0, 3000);
    m_bandHeight->setSuffix(QStringLiteral(" 毫米"));
    m_bandHeight->setKeyboardTracking(false);
    connect(m_bandHeight, &QDoubleSpinBox::valueChanged, this, [this] { bandChanged(); });
    form->addRow(QStringLiteral("高度"), m_bandHeight);
    m_link = new QComboBox;
    connect(m_link, &QComboBox::activated, this, [this] { bandChanged(); });
    m_linkLabel = new QLabel(QStringLiteral("数据集"));
    form->addRow(m_linkLabel, m_link);
    m_condition = new QComboBox;
    m_condition->setEditable(true);
    m_condition->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_condition->setMinimumContentsLength(12);
    m_condition->setToolTip(QStringLiteral("此表达式的值改变时开始新的一组，如 [MyRMDBDataSet.DeptName]"));
    connect(m_condition, &QComboBox::activated, this, [this] { bandChanged(); });
    connect(m_condition->lineEdit(), &QLineEdit::editingFinished, this, [this] { bandChanged(); });
    m_conditionLabel = new QLabel(QStringLiteral("分组条件"));
    form->addRow(m_conditionLabel, m_condition);
    m_bandPrintIf = new QLineEdit;
    m_bandPrintIf->setToolTip(QStringLiteral("条件成立时才打印此栏目；空白表示总是打印"));
    connect(m_bandPrintIf, &QLineEdit::editingFinished, this, [this] { bandChanged(); });
    auto *bandPrintIfButton = new QToolButton;
    bandPrintIfButton->setText(QStringLiteral("…"));
    connect(bandPrintIfButton, &QToolButton::clicked, this,
            [this] { Q_EMIT expressionEditorRequested(ExpressionTarget::BandCondition); });
    auto *bandPrintIfRow = new QHBoxLayout;
    bandPrintIfRow->addWidget(m_bandPrintIf, 1);
    bandPrintIfRow->addWidget(bandPrintIfButton);
    form->addRow(QStringLiteral("打印条件"), bandPrintIfRow);
    layout->addLayout(form);
    m_newPage = new QCheckBox(QStringLiteral("从新页开始（数据栏：每条记录）"));
    connect(m_newPage, &QCheckBox::toggled, this, [this] { bandChanged(); });
    layout->addWidget(m_newPage);
    m_repeat = new QCheckBox(QStringLiteral("每页重复打印"));
    connect(m_repeat, &QCheckBox::toggled, this, [this] { bandChanged(); });
    layout->addWidget(m_repeat);
    layout->addStretch();
    return page;
}

// Rebuilds the insert-field menus and the data set and field lists. Each menu action captures its
// own expression, inserts it at the cursor and commits straight away. The expressions are kept in
// m_fields, from which showObject derives the cross table's field lists.
void ReportPropertyPanel::setChoices(const QStringList &fieldExpressions, const QStringList &linkNames)
{
    m_fields = fieldExpressions;
    QMenu *richMenu = m_richField->menu();
    richMenu->clear();
    for (const QString &f : fieldExpressions) {
        richMenu->addAction(f, this, [this, f] {
            m_richText->insertPlainText(f);
            commitText();
        });
    }
    m_richField->setEnabled(!fieldExpressions.isEmpty());
    {
        const QSignalBlocker block(m_crossLink);
        m_crossLink->clear();
        // The blank first entry lets the user choose no data set.
        m_crossLink->addItem(QString());
        m_crossLink->addItems(linkNames);
    }
    QMenu *menu = m_insertField->menu();
    menu->clear();
    for (const QString &f : fieldExpressions) {
        menu->addAction(f, this, [this, f] {
            m_text->insertPlainText(f);
            commitText();
        });
    }
    m_insertField->setEnabled(!fieldExpressions.isEmpty());
    // These lists are refilled with their signals blocked; each again starts with a blank entry.
    const QSignalBlocker b1(m_source), b2(m_condition), b3(m_link);
    m_source->clear();
    m_source->addItem(QString());
    m_source->addItems(fieldExpressions);
    m_condition->clear();
    m_condition->addItem(QString());
    m_condition->addItems(fieldExpressions);
    m_link->clear();
    m_link->addItem(QString());
    m_link->addItems(linkNames);
}

// A count above 1 shows how many objects are selected and what can be done with them; otherwise it
// shows how to select or place objects.
void ReportPropertyPanel::showNothing(int selectedCount)
{
    m_nothing->setText(selectedCount > 1
        ? QStringLiteral("已选择 %1 个对象。可以一起拖动，或按 Delete 删除。").arg(selectedCount)
        : QStringLiteral("单击栏目或对象以修改它的属性。\n\n从左边的字段列表把字段拖到栏目中，"
                         "或用工具栏的对象按钮（文本、线条、图片、条码、交叉表等）在栏目中单击放置新对象。"));
    m_stack->setCurrentIndex(0);
}

void ReportPropertyPanel::showObject(const ReportObject &o)
{
    // m_loading makes objectChanged ignore every signal the setters below cause. m_object is the
    // copy that later edits start from.
    m_loading = true;
    m_object = o;
    using K = ReportObject::Kind;
    const bool text = o.kind == ReportObject::Kind::Text;
    const bool picture = o.kind == ReportObject::Kind::Picture;
    const bool shape = o.kind == ReportObject::Kind::Line || o.kind == ReportObject::Kind::Rect;
    // The plain text box serves textual kinds, bar codes (their content) and cross tables (their
    // top-left caption); the group title below says which.
    const bool plainText = o.isTextual() || o.kind == K::Barcode || o.kind == K::CrossTable;
    const bool fonts = !shape && !picture;
    m_kindLabel->setText(ReportObject::kindCaption(o.kind) + QStringLiteral("对象"));
    m_name->setText(o.name);
    // Stored tenths become millimetres: 125 shows as 12.5.
    m_x->setValue(o.x / 10.0);
    m_y->setValue(o.y / 10.0);
    m_width->setValue(o.width / 10.0);
    m_height->setValue(o.height / 10.0);
    // Only text and amounts in words stretch to fit their text; other kinds stretch with their
    // band, hence the two captions.
    const bool grows = text || o.kind == K::ChineseMoney;
    m_stretch->setText(grows ? QStringLiteral("自动伸展，显示全部文字") : QStringLiteral("随栏目伸展"));
    m_stretch->setChecked(o.stretch);
    m_textGroup->setVisible(plainText);
    switch (o.kind) {
    case K::ChineseMoney: m_textGroup->setTitle(QStringLiteral("金额（打印为大写）")); break;
    case K::Barcode: m_textGroup->setTitle(QStringLiteral("条码内容")); break;
    case K::CrossTable: m_textGroup->setTitle(QStringLiteral("左上角标题")); break;
    default: m_textGroup->setTitle(QStringLiteral("文本")); break;
    }
    const bool formatted = text || o.kind == K::AngledLabel || o.kind == K::CrossTable;
    m_formatLabel->setVisible(formatted);
    m_format->setVisible(formatted);
    m_wrap->setVisible(text || o.kind == K::AngledLabel);
    m_fontGroup->setVisible(fonts);
    m_alignGroup->setVisible(o.isTextual());
    m_angleLabel->setVisible(o.kind == K::AngledLabel);
    m_angle->setVisible(o.kind == K::AngledLabel);
    m_pictureGroup->setVisible(picture);
    m_richGroup->setVisible(o.kind == K::RichText);
    m_barcodeGroup->setVisible(o.kind == K::Barcode);
    m_crossGroup->setVisible(o.kind == K::CrossTable);
    // A line or rectangle is its own frame, so the side boxes give way to a line colour.
    m_frameSides->setVisible(!shape);
    m_lineColorLabel->setVisible(shape);
    m_lineColor->setVisible(shape);
    // Lines and pictures take no fill.
    const bool fillable = o.kind != ReportObject::Kind::Line && !picture;
    m_fillLabel->setVisible(fillable);
    m_fill->setVisible(fillable);
    m_noFill->setVisible(fillable);
    m_text->setPlainText(o.text);
    m_format->setEditText(o.format);
    m_wrap->setChecked(o.wordWrap);
    m_fontFamily->setEditText(o.fontFamily);
    m_fontSize->setEditText(sizeText(o.fontSize));
    m_bold->setChecked(o.bold);
    m_italic->setChecked(o.italic);
    m_underline->setChecked(o.underline);
    setButtonColor(m_color, o.color);
    // Both buttons show o.color. objectChanged reads it back from m_color for kinds with a font
    // and from m_lineColor for lines and rectangles.
    setButtonColor(m_lineColor, o.color);
    // The masks keep only the horizontal or vertical part. If no button matches, such as for
    // justified text, the previous check stays.
    const int h = int(o.hAlign & Qt::AlignHorizontal_Mask);
    const int v = int(o.vAlign & Qt::AlignVertical_Mask);
    if (m_hAlign->button(h))
        m_hAlign->button(h)->setChecked(true);
    if (m_vAlign->button(v))
        m_vAlign->button(v)->setChecked(true);
    m_frameLeft->setChecked(o.frame & ReportObject::FrameLeft);
    m_frameTop->setChecked(o.frame & ReportObject::FrameTop);
    m_frameRight->setChecked(o.frame & ReportObject::FrameRight);
    m_frameBottom->setChecked(o.frame & ReportObject::FrameBottom);
    m_lineWidth->setValue(o.lineWidth / 10.0);
    setButtonColor(m_fill, o.fill);
    // An invalid fill means no fill.
    m_noFill->setChecked(!o.fill.isValid());
    m_printIf->setText(o.printIf);
    m_shrink->setChecked(o.shrink);
    m_source->setEditText(o.source);
    // findData returns -1 for an unknown value, which leaves the list with no selection.
    m_fit->setCurrentIndex(m_fit->findData(int(o.fit)));
    m_angle->setValue(o.angle);
    // The default font gives unstyled text the object's font. m_richShown records the HTML as the
    // editor puts it back out, so later edits are detected by comparing with it rather than with
    // o.text, whose markup may be written differently.
    if (o.kind == K::RichText) {
        m_richText->document()->setDefaultFont(o.font());
        m_richText->setHtml(o.text);
        m_richShown = m_richText->toHtml();
    }
    m_barcodeType->setCurrentIndex(m_barcodeType->findData(int(o.barcodeType)));
    m_showText->setChecked(o.showText);
    // A link missing from the list is appended so the list can show it. An empty link matches the
    // blank first entry.
    if (m_crossLink->findText(o.link) < 0)
        m_crossLink->addItem(o.link);
    m_crossLink->setCurrentIndex(m_crossLink->findText(o.link));
    // The fields of the chosen link, from the field expressions "[link.field]".
    QStringList linkFields;
    // For example, with link "Sales" the prefix is "[Sales.", and "[Sales.Amount]" gives mid(7, 14
    // - 7 - 1), which is "Amount". The match ignores case, and an empty link yields no fields.
    const QString prefix = QLatin1Char('[') + o.link + QLatin1Char('.');
    for (const QString &f : std::as_const(m_fields)) {
        if (!o.link.isEmpty() && f.startsWith(prefix, Qt::CaseInsensitive) && f.endsWith(QLatin1Char(']')))
            linkFields.append(f.mid(prefix.size(), f.size() - prefix.size() - 1));
    }
    // These clears happen while m_loading is set, so they cause no edit.
    for (QComboBox *box : { m_rowField, m_columnField, m_valueField }) {
        box->clear();
        box->addItem(QString());
        box->addItems(linkFields);
    }
    m_rowField->setEditText(o.rowField);
    m_columnField->setEditText(o.columnField);
    m_valueField->setEditText(o.valueField);
    m_function->setCurrentIndex(m_function->findData(int(o.cellFunction)));
    m_headerWidth->setValue(o.headerWidth / 10.0);
    m_cellWidth->setValue(o.cellWidth / 10.0);
    m_cellHeight->setValue(o.cellHeight / 10.0);
    m_stack->setCurrentIndex(1);
    m_loading = false;
}

// The copy drops its objects, so bandEdited carries only the band's own settings.
void ReportPropertyPanel::showBand(const ReportBand &b)
{
    m_loading = true;
    m_band = b;
    m_band.objects.clear();
    m_bandType->setText(ReportBand::typeCaption(b.type) + QStringLiteral("栏目"));
    m_bandHeight->setValue(b.height / 10.0);
    // Only data bands are linked to a data set.
    m_linkLabel->setVisible(b.isDataBand());
    m_link->setVisible(b.isDataBand());
    if (m_link->findText(b.link) < 0)
        m_link->addItem(b.link);
    m_link->setCurrentIndex(m_link->findText(b.link));
    const bool group = b.type == ReportBand::Type::GroupHeader;
    m_conditionLabel->setVisible(group);
    m_condition->setVisible(group);
    m_condition->setEditText(b.condition);
    m_bandPrintIf->setText(b.printIf);
    m_newPage->setChecked(b.newPage);
    // Only the master header can repeat on each page; the stored flag is still shown, hidden, for
    // other types.
    m_repeat->setVisible(b.type == ReportBand::Type::MasterHeader);
    m_repeat->setChecked(b.repeatOnEveryPage);
    m_stack->setCurrentIndex(2);
    m_loading = false;
}

// Acts only while an object is shown. Focus goes to the formatted text editor, the picture source
// or the plain text, with the whole text selected. Shapes get nothing.
void ReportPropertyPanel::editText()
{
    if (m_stack->currentIndex() != 1)
        return;
    if (m_object.kind == ReportObject::Kind::RichText) {
        m_richText->setFocus();
    } else if (m_object.kind == ReportObject::Kind::Picture) {
        m_source->setFocus();
    } else if (m_textGroup->isVisibleTo(this)) {
        m_text->setFocus();
        m_text->selectAll();
    }
}

// Emits only when the text really differs: formatted text is compared with m_richShown, and plain
// text with m_object.text.
void ReportPropertyPanel::commitText()
{
    if (m_stack->currentIndex() != 1)
        return;
    if (m_object.kind == ReportObject::Kind::RichText) {
        if (m_richText->toHtml() != m_richShown)
            objectChanged();
    } else if (m_textGroup->isVisibleTo(this) && m_text->toPlainText() != m_object.text) {
        objectChanged();
    }
}

bool ReportPropertyPanel::eventFilter(QObject *watched, QEvent *event)
{
    // Focus leaving either text editor commits its text. The event is then handled as usual.
    if ((watched == m_text || watched == m_richText) && event->type() == QEvent::FocusOut)
        commitText();
    return QWidget::eventFilter(watched, event);
}

void ReportPropertyPanel::objectChanged()
{
    if (m_loading)
        return;
    // Starts from the stored object, so fields the panel does not show, or that do not apply to
    // this kind, stay as they were.
    ReportObject o = m_object;
    // A blank name keeps the old one.
    o.name = m_name->text().trimmed().isEmpty() ? m_object.name : m_name->text().trimmed();
    // Millimetres go back to tenths with rounding: 12.34 becomes 123.4, then 123.
    o.x = qRound(m_x->value() * 10);
    o.y = qRound(m_y->value() * 10);
    o.width = qRound(m_width->value() * 10);
    o.height = qRound(m_height->value() * 10);
    o.stretch = m_stretch->isChecked();
    o.printIf = m_printIf->text().trimmed();
    o.shrink = m_shrink->isChecked();
    using K = ReportObject::Kind;
    const bool fonts = o.kind != K::Line && o.kind != K::Rect && o.kind != K::Picture;
    if (o.isTextual() || o.kind == K::Barcode || o.kind == K::CrossTable)
        o.text = m_text->toPlainText();
    if (o.kind == K::Text || o.kind == K::AngledLabel || o.kind == K::CrossTable)
        o.format = m_format->currentText().trimmed();
    if (o.kind == K::Text || o.kind == K::AngledLabel)
        o.wordWrap = m_wrap->isChecked();
    if (o.kind == K::RichText) {
        const QString html = m_richText->toHtml();
        // The text is replaced only when the editor's HTML changed. m_richShown is updated, so the
        // next comparison starts from this HTML.
        if (html != m_richShown) {
            o.text = html;
            m_richShown = html;
        }
    }
    if (fonts) {
        // An empty font family, or a size of 0 from sizeFromText, keeps the previous value.
        if (!m_fontFamily->currentText().trimmed().isEmpty())
            o.fontFamily = m_fontFamily->currentText().trimmed();
        const double size = sizeFromText(m_fontSize->currentText());
        if (size > 0)
            o.fontSize = size;
        o.bold = m_bold->isChecked();
        o.italic = m_italic->isChecked();
        o.underline = m_underline->isChecked();
        o.color = m_color->property("color").value<QColor>();
    }
    if (o.isTextual()) {
        // checkedId is -1 when no button is checked, and then the old alignment stays.
        if (m_hAlign->checkedId() != -1)
            o.hAlign = Qt::Alignment(m_hAlign->checkedId());
        if (m_vAlign->checkedId() != -1)
            o.vAlign = Qt::Alignment(m_vAlign->checkedId());
    }
    if (o.kind == K::AngledLabel)
        o.angle = m_angle->value();
    if (o.kind == K::Barcode) {
        o.barcodeType = ReportObject::BarcodeType(m_barcodeType->currentData().toInt());
        o.showText = m_showText->isChecked();
    }
    if (o.kind == K::CrossTable) {
        o.link = m_crossLink->currentText();
        o.rowField = m_rowField->currentText().trimmed();
        o.columnField = m_columnField->currentText().trimmed();
        o.valueField = m_valueField->currentText().trimmed();
        o.cellFunction = ReportObject::CellFunction(m_function->currentData().toInt());
        o.headerWidth = qRound(m_headerWidth->value() * 10);
        // Cells are kept at least one tenth wide and high even if the boxes read 0 after rounding.
        o.cellWidth = qMax(1, qRound(m_cellWidth->value() * 10));
        o.cellHeight = qMax(1, qRound(m_cellHeight->value() * 10));
    }
    // Lines and rectangles take their colour from the line colour button; pictures keep theirs.
    if (!fonts && o.kind != K::Picture) {
        o.color = m_lineColor->property("color").value<QColor>();
    }
    if (o.kind != K::Line && o.kind != K::Rect) {
        o.frame = (m_frameLeft->isChecked() ? ReportObject::FrameLeft : 0)
            | (m_frameTop->isChecked() ? ReportObject::FrameTop : 0)
            | (m_frameRight->isChecked() ? ReportObject::FrameRight : 0)
            | (m_frameBottom->isChecked() ? ReportObject::FrameBottom : 0);
    }
    // Line width is taken for every kind, including those whose frame group shows no sides.
    o.lineWidth = qRound(m_lineWidth->value() * 10);
    if (o.kind != K::Line && o.kind != K::Picture)
        o.fill = m_noFill->isChecked() ? QColor() : m_fill->property("color").value<QColor>();
    if (o.kind == ReportObject::Kind::Picture) {
        o.source = m_source->currentText().trimmed();
        o.fit = ReportObject::Fit(m_fit->currentData().toInt());
    }
    // Stored so that the next edit builds on this one.
    m_object = o;
    Q_EMIT objectEdited(o);
}

void ReportPropertyPanel::bandChanged()
{
    if (m_loading)
        return;
    // Like objectChanged: it starts from the stored band and overwrites only the fields that apply
    // to its type.
    ReportBand b = m_band;
    b.height = qRound(m_bandHeight->value() * 10);
    if (b.isDataBand())
        b.link = m_link->currentText();
    if (b.type == ReportBand::Type::GroupHeader)
        b.condition = m_condition->currentText().trimmed();
    b.printIf = m_bandPrintIf->text().trimmed();
    b.newPage = m_newPage->isChecked();
    if (b.type == ReportBand::Type::MasterHeader)
        b.repeatOnEveryPage = m_repeat->isChecked();
    m_band = b;
    Q_EMIT bandEdited(b);
}
