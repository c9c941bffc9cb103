#pragma once

#include "staffer_columns.h"

#include <QByteArray>
#include <QHash>
#include <QLabel>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QWidget>

#include <functional>

class DataSet;
class QGridLayout;
class QMenu;

// Editors as rows: one DetailPanel lays out "caption: editor" rows (staffer_columns.h) on the
// window's pages and keeps each editor bound to its field of the dataset's current row, as a
// data widget mapper does.
// What the operator changes in an editor is written into the current row when he leaves the
// editor (or picks an item), and posted into the cache; the save sends it.
class DetailPanel : public QObject {
    Q_OBJECT

public:
    explicit DetailPanel(DataSet *dataSet, QObject *parent = nullptr);

    // Lays the rows out in a grid on `page`, `pairs` caption/editor pairs a line.
    void addRows(QWidget *page, const QList<DetailRow> &rows, int pairs);
    // An editor made and bound but placed by the caller (custom attributes, memos); named
    // `objectName`, or after its field and kind when empty.
    QWidget *createEditor(const DetailRow &row, QWidget *parent, const QString &objectName = {});

    QWidget *editor(const QString &field) const;   // nullptr when the field has none
    QLabel *label(const QString &field) const;     // the caption of a row laid out by addRows
    QLabel *unitLabel(const QString &field) const;
    QList<QWidget *> editors() const { return m_editors.values(); }

    // Replaces the items of a combo (its current text follows the row again).
    void setItems(const QString &field, const QStringList &items);
    // Editors are enabled and memos writable exactly when `editable`; read-only boxes stay as they
    // are, and so do editors switched off (custom attributes not in use).
    void setEditable(bool editable);
    // A switched-off editor and its caption are hidden and left alone by setEditable().
    void setSwitchedOff(const QString &field, bool off);
    // An editor still being typed into hands its text to the row (before a save or a move).
    // False when a value was refused: it stays in its editor, which is brought into view with
    // the focus, and the command that asked waits for it to be corrected. Escape in an editor
    // gives it the row's value back.
    bool commitEditors();
    // The editor holding a refused value that was told, while it holds it; else nullptr.
    QWidget *refusedEditor() const { return m_refusedEditor; }
    // Shows the current row in every editor.
    void refresh();

Q_SIGNALS:
    // The ellipsis of a Button row.
    void buttonClicked(const QString &field);

private:
    bool commit(QWidget *editor);
    void left(QWidget *editor);
    bool write(QWidget *editor, const QString &field, const QVariant &value);
    void show(QWidget *editor, const QVariant &value);
    QVariant editorValue(QWidget *editor) const;
    bool eventFilter(QObject *watched, QEvent *event) override;

    QPointer<DataSet> m_set;
    QSet<QString> m_switchedOff;   // lower-case fields
    QHash<QString, QWidget *> m_editors;   // lower-case field -> editor
    QHash<QString, QLabel *> m_labels;
    QHash<QString, QLabel *> m_units;
    QHash<QWidget *, DetailRow> m_rows;
    // The editor whose value was refused and the row it was typed for: shown anew, that row
    // keeps the refused text in it.
    QPointer<QWidget> m_refusedEditor;
    int m_refusedRow = -1;
    QString m_refusedText;
    bool m_showing = false;
    bool m_refusing = false;   // a refused value is being told: its editor losing the focus adds nothing
};

// A picture box: shows JPEG bytes stretched to its size, keeps them exactly as given, and offers
// 从文件装载图片, 保存图片到文件 and 清除图片 on its context menu.
class PictureBox : public QLabel {
    Q_OBJECT

public:
    explicit PictureBox(QWidget *parent = nullptr);

    // Null or undecodable bytes show nothing; the bytes are kept either way.
    void setBytes(const QByteArray &bytes);
    QByteArray bytes() const { return m_bytes; }
    bool hasPicture() const { return !m_image.isNull(); }

    QMenu *menu() const { return m_menu; }
    // The menu's three items, named by the window.
    QAction *loadItem = nullptr;
    QAction *saveItem = nullptr;
    QAction *clearItem = nullptr;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    void paintPicture();

    QByteArray m_bytes;
    QImage m_image;
    QMenu *m_menu;
};
