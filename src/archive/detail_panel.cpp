/*
 * Builds the editors that show one DataSet row field by field and writes what the operator types
 * back into it, plus a box that shows an image from raw bytes. createEditor and addRows make one
 * editor per DetailRow, keyed by lower-cased field name, and route editing-finished, activation
 * and focus-out to commit, which writes a changed value through write (edit, setValue, post). The
 * data set's scroll, reset, post and field-change signals lead to refresh or show, with m_showing
 * set while an editor is being filled so that filling is never taken as typing. A value the data
 * set refuses is cancelled, but its typed text stays in the editor, remembered with the row's
 * bookmark, and refresh leaves that editor alone until the row changes, the value is taken, or
 * Escape drops it. PictureBox decodes its bytes as JPEG and repaints them stretched to its size on
 * every resize.
 */
#include "detail_panel.h"

#include "data_set.h"
#include "database.h"
#include "grid_date_edit.h"
#include "prompter.h"
#include "refused_value.h"
#include "ui_services.h"

#include <QComboBox>
#include <QContextMenuEvent>
#include <QEvent>
#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QToolButton>

namespace {

// The default object-name suffix for an editor kind; Line and ReadOnly fall through to "DBEdit",
// so a Line row for field Name becomes "NameDBEdit".
QString suffixOf(EditorKind kind)
{
    switch (kind) {
    case EditorKind::Date:
        return QStringLiteral("DBDateEdit");
    case EditorKind::PickList:
    case EditorKind::SuggestList:
        return QStringLiteral("DBComboBox");
    case EditorKind::Memo:
        return QStringLiteral("DBMemo");
    case EditorKind::Button:
        return QStringLiteral("DBButtonEdit");
    case EditorKind::Line:
    case EditorKind::ReadOnly:
        break;
    }
    return QStringLiteral("DBEdit");
}

// Compares as shown text, so commit can skip a write that changes nothing: null and an empty
// string count as equal, and a date equals its ISO text.
bool sameText(const QVariant &a, const QVariant &b)
{
    const auto text = [](const QVariant &v) {
        if (v.isNull())
            return QString();
        if (v.typeId() == QMetaType::QDate)
            return v.toDate().toString(Qt::ISODate);
        return v.toString();
    };
    return text(a) == text(b);
}

// The text an editor shows, as typed.
QString editorText(QWidget *w)
{
    if (auto *line = qobject_cast<QLineEdit *>(w))
        return line->text();
    if (auto *combo = qobject_cast<QComboBox *>(w))
        return combo->currentText();
    if (auto *memo = qobject_cast<QPlainTextEdit *>(w))
        return memo->toPlainText();
    return {};
}

// A non-editable combo is left as it is, since it cannot hold free text.
void setEditorText(QWidget *w, const QString &text)
{
    if (auto *line = qobject_cast<QLineEdit *>(w))
        line->setText(text);
    else if (auto *combo = qobject_cast<QComboBox *>(w); combo && combo->isEditable())
        combo->setEditText(text);
    else if (auto *memo = qobject_cast<QPlainTextEdit *>(w))
        memo->setPlainText(text);
}

} // namespace

DetailPanel::DetailPanel(DataSet *dataSet, QObject *parent)
    : QObject(parent)
    , m_set(dataSet)
{
    // A walk over the rows with the controls disabled (a batch change) is shown once, at its end.
    const auto follow = [this] {
        // While the controls are disabled nothing is redrawn; the controlsEnabled connection below
        // refreshes once when they come back.
        if (!m_set->controlsDisabled())
            refresh();
    };
    connect(dataSet, &DataSet::afterScroll, this, follow);
    connect(dataSet, &DataSet::viewReset, this, follow);
    connect(dataSet, &DataSet::afterPost, this, follow);
    connect(dataSet, &DataSet::controlsEnabled, this, &DetailPanel::refresh);
    connect(dataSet, &DataSet::fieldChanged, this, [this](const QString &field) {
        // Skipped while the panel itself is filling editors, and for the refused editor, so a
        // changed field never overwrites text the operator is correcting.
        if (QWidget *e = editor(field); e && !m_showing && e != m_refusedEditor)
            show(e, m_set->value(field));
    });
}

QWidget *DetailPanel::createEditor(const DetailRow &row, QWidget *parent, const QString &objectName)
{
    QWidget *w = nullptr;
    switch (row.editor) {
    case EditorKind::Line:
    case EditorKind::ReadOnly: {
        auto *e = new QLineEdit(parent);
        e->setReadOnly(row.editor == EditorKind::ReadOnly);
        // Goes through left, which lets an untouched refused value wait instead of refusing it
        // again.
        connect(e, &QLineEdit::editingFinished, this, [this, e] { left(e); });
        e->installEventFilter(this);
        w = e;
        break;
    }
    case EditorKind::Date: {
        auto *e = new GridDateEdit(parent);
        connect(e, &QLineEdit::editingFinished, this, [this, e] { left(e); });
        e->installEventFilter(this);
        w = e;
        break;
    }
    case EditorKind::PickList:
    case EditorKind::SuggestList: {
        auto *e = new QComboBox(parent);
        // SuggestList accepts free text; PickList only its items.
        e->setEditable(row.editor == EditorKind::SuggestList);
        // Long code names must not widen the page past the photograph.
        e->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        e->setMinimumContentsLength(6);
        e->addItems(row.items);
        // A pick from the list is written at once, not on leaving.
        connect(e, &QComboBox::activated, this, [this, e] { commit(e); });
        // Only an editable combo has a line edit to watch for leaving and Escape.
        if (e->lineEdit()) {
            connect(e->lineEdit(), &QLineEdit::editingFinished, this, [this, e] { left(e); });
            e->lineEdit()->installEventFilter(this);
        }
        w = e;
        break;
    }
    case EditorKind::Memo: {
        // A memo has no editingFinished; it is committed on FocusOut in eventFilter.
        auto *e = new QPlainTextEdit(parent);
        e->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        e->installEventFilter(this);
        w = e;
        break;
    }
    // A read-only line with a button: the value is chosen by whoever handles buttonClicked, and
    // commit ignores this kind.
    case EditorKind::Button: {
        auto *box = new QWidget(parent);
        auto *line = new QLineEdit(box);
        line->setReadOnly(true);
        auto *button = new QToolButton(box);
        button->setText(QStringLiteral("…"));
        button->setFocusPolicy(Qt::NoFocus);
        auto *l = new QHBoxLayout(box);
        l->setContentsMargins(0, 0, 0, 0);
        l->setSpacing(0);
        l->addWidget(line, 1);
        l->addWidget(button);
        const QString field = row.field;
        connect(button, &QToolButton::clicked, this, [this, field] { Q_EMIT buttonClicked(field); });
        // Focus given to the box, by Tab or a caption's buddy, lands on its line.
        box->setFocusProxy(line);
        w = box;
        break;
    }
    }
    w->setObjectName(objectName.isEmpty() ? row.field + suffixOf(row.editor) : objectName);
    // Keys are lower-cased, so editor, label and unitLabel find a field whatever its case.
    m_editors.insert(row.field.toLower(), w);
    m_rows.insert(w, row);
    // An editor made while the set is open shows the current row at once.
    if (m_set && m_set->isOpen())
        show(w, m_set->value(row.field));
    return w;
}

void DetailPanel::addRows(QWidget *page, const QList<DetailRow> &rows, int pairs)
{
    auto *grid = new QGridLayout(page);
    grid->setContentsMargins(6, 6, 6, 6);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(4);
    int line = 0;
    int column = 0;
    for (const DetailRow &row : rows) {
        auto *caption = new QLabel(DetailCaption(row), page);
        caption->setObjectName(row.field + QStringLiteral("Label"));
        caption->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        QWidget *e = createEditor(row, page);
        caption->setBuddy(e);
        m_labels.insert(row.field.toLower(), caption);
        grid->addWidget(caption, line, column * 2);
        if (!row.unitLabelName.isEmpty()) {
            auto *box = new QWidget(page);
            auto *l = new QHBoxLayout(box);
            l->setContentsMargins(0, 0, 0, 0);
            // The editor moves into a box that also holds the row's unit label.
            e->setParent(box);
            l->addWidget(e, 1);
            auto *unit = new QLabel(box);
            unit->setObjectName(row.unitLabelName);
            l->addWidget(unit);
            m_units.insert(row.field.toLower(), unit);
            grid->addWidget(box, line, column * 2 + 1);
        } else {
            grid->addWidget(e, line, column * 2 + 1);
        }
        if (++column == pairs) {
            column = 0;
            ++line;
        }
    }
    // Only editor columns stretch, so captions keep their width.
    for (int c = 0; c < pairs; ++c)
        grid->setColumnStretch(c * 2 + 1, 1);
    // The empty row under the last one takes the spare height, keeping the rows at the top.
    grid->setRowStretch(line + 1, 1);
}

QWidget *DetailPanel::editor(const QString &field) const
{
    return m_editors.value(field.toLower(), nullptr);
}

QLabel *DetailPanel::label(const QString &field) const
{
    return m_labels.value(field.toLower(), nullptr);
}

QLabel *DetailPanel::unitLabel(const QString &field) const
{
    return m_units.value(field.toLower(), nullptr);
}

void DetailPanel::setItems(const QString &field, const QStringList &items)
{
    auto *combo = qobject_cast<QComboBox *>(editor(field));
    if (!combo)
        return;
    // Rebuilding the list must not be committed as a choice.
    m_showing = true;
    combo->clear();
    combo->addItems(items);
    m_showing = false;
    // clear dropped the selection, so the current value is shown again (nothing when the set is
    // closed).
    show(combo, m_set && m_set->isOpen() ? m_set->value(field) : QVariant());
}

void DetailPanel::setSwitchedOff(const QString &field, bool off)
{
    // A switched-off field is hidden and skipped by setEditable, which leaves its enabled state as
    // it was.
    if (off)
        m_switchedOff.insert(field.toLower());
    else
        m_switchedOff.remove(field.toLower());
    if (QWidget *e = editor(field))
        e->setVisible(!off);
    if (QLabel *l = label(field))
        l->setVisible(!off);
}

void DetailPanel::setEditable(bool editable)
{
    for (auto it = m_rows.cbegin(); it != m_rows.cend(); ++it) {
        QWidget *w = it.key();
        if (m_switchedOff.contains(it.value().field.toLower()))
            continue;
        // ReadOnly editors never change; a memo becomes read-only instead of disabled; every other
        // editor, the button box included, is enabled or disabled whole.
        switch (it.value().editor) {
        case EditorKind::ReadOnly:
            break;
        case EditorKind::Memo:
            static_cast<QPlainTextEdit *>(w)->setReadOnly(!editable);
            break;
        default:
            w->setEnabled(editable);
            break;
        }
    }
}

void DetailPanel::refresh()
{
    if (!m_set)
        return;
    // A refused text stays while its row is shown (another field taken, a chooser's pick);
    // shown on another row it is gone.
    if (m_refusedEditor && (!m_set->isOpen() || m_set->bookmark() != m_refusedRow))
        m_refusedEditor = nullptr;
    // The refused editor keeps the text being corrected.
    for (auto it = m_rows.cbegin(); it != m_rows.cend(); ++it)
        if (it.key() != m_refusedEditor)
            show(it.key(), m_set->isOpen() ? m_set->value(it.value().field) : QVariant());
}

void DetailPanel::show(QWidget *w, const QVariant &value)
{
    m_showing = true;
    const QString text = value.isNull() ? QString() : value.toString();
    // GridDateEdit is tested before QLineEdit because it is one (its editingFinished is
    // QLineEdit's).
    if (auto *date = qobject_cast<GridDateEdit *>(w))
        date->setDate(value.toDate());
    else if (auto *line = qobject_cast<QLineEdit *>(w))
        line->setText(text);
    else if (auto *combo = qobject_cast<QComboBox *>(w)) {
        if (combo->isEditable())
            combo->setEditText(text);
        else
            combo->setCurrentIndex(combo->findText(text));
    } else if (auto *memo = qobject_cast<QPlainTextEdit *>(w)) {
        // An unchanged memo is not set again.
        if (memo->toPlainText() != text)
            memo->setPlainText(text);
    } else if (auto *line = w->findChild<QLineEdit *>())
        line->setText(text);
    m_showing = false;
}

QVariant DetailPanel::editorValue(QWidget *w) const
{
    QString text;
    if (auto *date = qobject_cast<GridDateEdit *>(w))
        return date->value();
    if (auto *line = qobject_cast<QLineEdit *>(w))
        text = line->text();
    else if (auto *combo = qobject_cast<QComboBox *>(w))
        text = combo->currentText();
    else if (auto *memo = qobject_cast<QPlainTextEdit *>(w))
        text = memo->toPlainText();
    return text.isEmpty() ? QVariant() : QVariant(text);
}

bool DetailPanel::commit(QWidget *w)
{
    // While a refusal is being told, commits from focus moves are turned away; false tells
    // commitEditors to stop.
    if (m_refusing)
        return false;
    if (m_showing || !m_set || !m_set->isOpen() || m_set->isEmpty())
        return true;
    const DetailRow row = m_rows.value(w);
    if (row.editor == EditorKind::ReadOnly || row.editor == EditorKind::Button)
        return true;
    // Text that is no date goes to the field as typed, to be refused there like any other value.
    const QVariant value = editorValue(w);
    // Nothing changed: nothing is written, and a refused editor whose text now equals the stored
    // value is no longer refused.
    if (sameText(value, m_set->value(row.field))) {
        if (w == m_refusedEditor)
            m_refusedEditor = nullptr;
        return true;
    }
    return write(w, row.field, value);
}

bool DetailPanel::write(QWidget *w, const QString &field, const QVariant &value)
{
    try {
        // Only a browsing set is put into edit; one already editing or inserting keeps its state.
        if (m_set->state() == DataSet::State::Browse)
            m_set->edit();
        m_set->setValue(field, value);
        m_set->post();
    } catch (const DbError &e) {
        // The row goes back to its stored values before anything is shown.
        m_set->cancel();
        // What was typed stays in its box, to be corrected rather than typed again; the message
        // shows beside it.
        const QString typed = editorText(w);
        // Cleared first so refresh redraws every editor, this one included, from the cancelled
        // row; the typed text then goes back in under m_showing.
        m_refusedEditor = nullptr;
        refresh();
        m_showing = true;
        setEditorText(w, typed);
        m_showing = false;
        // Remembered with the row and the exact text, so refresh and left know when the refusal
        // still holds.
        m_refusedEditor = w;
        m_refusedRow = m_set->bookmark();
        m_refusedText = typed;
        // A refused value is told under the caption the operator typed it at.
        const QLabel *shown = label(field);
        const QString caption = shown && !shown->text().isEmpty() ? shown->text() : DetailCaption(m_rows.value(w));
        // Its tab comes forward first, so the message is seen beside it.
        RefusedValue::show(w);
        {
            // The guard clears m_refusing even when tell throws.
            m_refusing = true;
            const auto told = qScopeGuard([this] { m_refusing = false; });
            RefusedValue::tell(e.namingField(field, caption).message());
        }
        // After the message the editor is brought forward again.
        RefusedValue::show(w);
        return false;
    }
    if (w == m_refusedEditor)
        m_refusedEditor = nullptr;
    return true;
}

void DetailPanel::left(QWidget *w)
{
    // A refused value left as it was (for another tab or window) waits silently; Tab, a click
    // elsewhere, a move or a command try it again.
    if (w == m_refusedEditor && editorText(w) == m_refusedText)
        return;
    commit(w);
}

// True only when every editor's value was taken; the first refusal stops the walk.
bool DetailPanel::commitEditors()
{
    for (auto it = m_rows.cbegin(); it != m_rows.cend(); ++it)
        if (!commit(it.key()))
            return false;
    return true;
}

bool DetailPanel::eventFilter(QObject *watched, QEvent *event)
{
    // Memos commit here since they have no editingFinished.
    if (event->type() == QEvent::FocusOut) {
        if (auto *memo = qobject_cast<QPlainTextEdit *>(watched)) {
            commit(memo);
        } else if (m_refusedEditor && (watched == m_refusedEditor || watched->parent() == m_refusedEditor)
                   && m_refusedEditor->isVisible()) {
            // Left again by Tab or a click (a line edit says so only once): told again, and the
            // focus comes back.
            const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
            // Other reasons (another window, a popup) do not try again, matching left.
            if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::MouseFocusReason
                || reason == Qt::ShortcutFocusReason)
                commit(m_refusedEditor);
        }
    }
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape
        && static_cast<QKeyEvent *>(event)->modifiers() == Qt::NoModifier) {
        // Escape gives the row's value back: what was typed (refused or not) is dropped.
        auto *w = qobject_cast<QWidget *>(watched);
        if (w && !m_rows.contains(w))
            w = w->parentWidget();   // a combo's line edit
        if (w && m_rows.contains(w) && m_set && m_set->isOpen()) {
            if (w == m_refusedEditor)
                m_refusedEditor = nullptr;
            show(w, m_set->value(m_rows.value(w).field));
            // Consumed so nothing else handles the Escape.
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

// ---- PictureBox ------------------------------------------------------------------------------

PictureBox::PictureBox(QWidget *parent)
    : QLabel(parent)
    , m_menu(new QMenu(this))
{
    setFrameShape(QFrame::Box);
    setAlignment(Qt::AlignCenter);
    setMinimumSize(60, 60);
    // Ignored size policy keeps the pixmap from setting the box's size; the layout decides and
    // paintPicture follows.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    loadItem = m_menu->addAction(QStringLiteral("从文件装载图片"));
    saveItem = m_menu->addAction(QStringLiteral("保存图片到文件"));
    clearItem = m_menu->addAction(QStringLiteral("清除图片"));
}

void PictureBox::setBytes(const QByteArray &bytes)
{
    m_bytes = bytes;
    // Only JPEG is decoded; bytes that fail to decode are kept, but the box shows nothing.
    m_image = bytes.isEmpty() ? QImage() : QImage::fromData(bytes, "JPEG");
    paintPicture();
}

void PictureBox::paintPicture()
{
    // No image, or a zero size to scale to, leaves the box empty.
    if (m_image.isNull() || width() <= 0 || height() <= 0) {
        clear();
        return;
    }
    // Stretched to fill the box, aspect ratio ignored.
    setPixmap(QPixmap::fromImage(
        m_image.scaled(size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)));
}

void PictureBox::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    paintPicture();
}

void PictureBox::contextMenuEvent(QContextMenuEvent *event)
{
    // The load, save and clear items are offered only while the box is enabled.
    if (isEnabled())
        m_menu->exec(event->globalPos());
}
