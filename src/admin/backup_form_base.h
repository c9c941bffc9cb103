#pragma once

#include <QDialog>

class QAction;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

// What the backup dialogs of both databases share: the backup and restore groups with their
// file boxes and browse buttons, the checks of the typed names and the restore question.
class BackupFormBase : public QDialog {
    Q_OBJECT

public:
    QLineEdit *SaveFileButtonEdit = nullptr;
    QLineEdit *ReadFileButtonEdit = nullptr;
    QAction *SaveFileBrowseAction = nullptr;
    QAction *ReadFileBrowseAction = nullptr;
    QPushButton *BackBtn = nullptr;

    QPushButton *restoreButton() const { return m_restoreButton; }

    void SaveFileButtonEditPropertiesButtonClick();
    void ReadFileButtonEditPropertiesButtonClick();

protected:
    BackupFormBase(const QString &restoreButtonName, QWidget *parent);

    // Puts the proposed backup name into the backup box and the save dialog.
    void setProposedName(const QString &name);
    // A one-panel status bar under the groups.
    void addStatusBar();
    void setStatusText(const QString &text);

    // The trimmed backup name; false, after telling the operator, when it is empty.
    bool takeBackupName(QString *file);
    // The trimmed restore name, checked to exist, and the operator's consent to overwrite the
    // current database; false, after telling the operator where needed, otherwise.
    bool takeRestoreName(QString *file);

    // A wait cursor while a long step runs.
    static void showBusy();
    static void endBusy();

private:
    QPushButton *m_restoreButton = nullptr;
    QVBoxLayout *m_layout = nullptr;
    QLabel *m_status = nullptr;
    QString m_proposedName;
};
