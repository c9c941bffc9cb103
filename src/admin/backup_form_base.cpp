/*
 * Builds the backup dialog shared by both databases: a backup group and a restore group, each with
 * a file box whose trailing browse action opens a file dialog, plus an action button. Subclasses
 * supply the restore button's object name and may add a proposed backup name and a status bar.
 * takeBackupName and takeRestoreName check the typed names, and takeRestoreName also asks the
 * operator's consent. showBusy and endBusy push and pop an override cursor, so each call to one
 * needs a matching call to the other.
 */
#include "backup_form_base.h"

#include "dialog_frame.h"
#include "enter_as_tab.h"
#include "file_dialogs.h"
#include "prompter.h"
#include "ui_services.h"

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QStyle>
#include <QVBoxLayout>

namespace {

const QString BackupFilter = QStringLiteral("数据库备份 (*.bak)");

// The browse action is handed back through browse and sits inside the box at its right end; it is
// named after the box with "Button" appended.
QLineEdit *fileBox(const QString &name, QWidget *parent, QAction **browse)
{
    auto *box = new QLineEdit(parent);
    box->setObjectName(name);
    box->setMinimumWidth(280);
    *browse = box->addAction(parent->style()->standardIcon(QStyle::SP_DirOpenIcon), QLineEdit::TrailingPosition);
    (*browse)->setObjectName(name + QStringLiteral("Button"));
    (*browse)->setToolTip(QStringLiteral("浏览"));
    return box;
}

QPushButton *actionButton(const QString &caption, const QString &name, QWidget *parent)
{
    auto *button = new QPushButton(caption, parent);
    button->setObjectName(name);
    // Without auto-default, Enter in the dialog does not press a focused button, which leaves
    // Enter to EnterAsTab.
    button->setAutoDefault(false);
    return button;
}

} // namespace

BackupFormBase::BackupFormBase(const QString &restoreButtonName, QWidget *parent)
    : QDialog(parent, CloseBoxDialogFlags())
{
    setWindowTitle(QStringLiteral("数据库备份与恢复"));

    auto *backupGroup = new QGroupBox(QStringLiteral("数据库备份"), this);
    SaveFileButtonEdit = fileBox(QStringLiteral("SaveFileButtonEdit"), backupGroup, &SaveFileBrowseAction);
    BackBtn = actionButton(QStringLiteral("数据库备份"), QStringLiteral("BackBtn"), backupGroup);
    auto *backupLayout = new QGridLayout(backupGroup);
    backupLayout->addWidget(new QLabel(QStringLiteral("为了确保数据的安全，请定期进行数据的备份。"), backupGroup), 0, 0, 1, 3);
    backupLayout->addWidget(new QLabel(QStringLiteral("备份文件"), backupGroup), 1, 0);
    backupLayout->addWidget(SaveFileButtonEdit, 1, 1);
    backupLayout->addWidget(BackBtn, 1, 2);

    auto *restoreGroup = new QGroupBox(QStringLiteral("数据库恢复"), this);
    ReadFileButtonEdit = fileBox(QStringLiteral("ReadFileButtonEdit"), restoreGroup, &ReadFileBrowseAction);
    // The restore button's object name comes from the subclass, so each database's dialog names it
    // its own way.
    m_restoreButton = actionButton(QStringLiteral("数据库恢复"), restoreButtonName, restoreGroup);
    auto *restoreLayout = new QGridLayout(restoreGroup);
    restoreLayout->addWidget(new QLabel(QStringLiteral("如果发生数据库异常，请选用最近的数据库备份文件\n进行恢复。"),
                                        restoreGroup),
                             0, 0, 1, 3);
    restoreLayout->addWidget(new QLabel(QStringLiteral("恢复文件"), restoreGroup), 1, 0);
    restoreLayout->addWidget(ReadFileButtonEdit, 1, 1);
    restoreLayout->addWidget(m_restoreButton, 1, 2);

    m_layout = new QVBoxLayout(this);
    m_layout->addWidget(backupGroup);
    m_layout->addWidget(restoreGroup);
    // The dialog takes its layout's size and cannot be resized by the user; a status bar added
    // later grows it.
    m_layout->setSizeConstraint(QLayout::SetFixedSize);

    setTabOrder(SaveFileButtonEdit, BackBtn);
    setTabOrder(BackBtn, ReadFileButtonEdit);
    setTabOrder(ReadFileButtonEdit, m_restoreButton);
    // Parented to the dialog, so it lives exactly as long as the dialog does.
    new EnterAsTab(this, EnterAsTab::Mode::Dialog);
    connect(SaveFileBrowseAction, &QAction::triggered, this, &BackupFormBase::SaveFileButtonEditPropertiesButtonClick);
    connect(ReadFileBrowseAction, &QAction::triggered, this, &BackupFormBase::ReadFileButtonEditPropertiesButtonClick);
}

void BackupFormBase::setProposedName(const QString &name)
{
    m_proposedName = name;
    // The same name is also offered as the default in the save dialog.
    SaveFileButtonEdit->setText(name);
}

void BackupFormBase::addStatusBar()
{
    auto *bar = new QStatusBar(this);
    bar->setObjectName(QStringLiteral("StatusBar"));
    bar->setSizeGripEnabled(false);
    m_status = new QLabel(bar);
    m_status->setObjectName(QStringLiteral("StatusPanel"));
    bar->addWidget(m_status, 1);
    // Appended below both groups; it needs m_layout, so it can only run after the constructor.
    m_layout->addWidget(bar);
}

void BackupFormBase::setStatusText(const QString &text)
{
    // Without addStatusBar there is no panel and status texts are dropped.
    if (!m_status)
        return;
    m_status->setText(text);
    // The long step that follows keeps the event loop busy: paint the text now.
    m_status->repaint();
}

void BackupFormBase::SaveFileButtonEditPropertiesButtonClick()
{
    // An empty result means the dialog was cancelled, and the box keeps its text.
    QString file = UiServices::fileDialogs().saveFile(QString(), m_proposedName, BackupFilter);
    if (file.isEmpty())
        return;
    // The dialog's default extension: a name typed without one gets ".bak".
    if (QFileInfo(file).suffix().isEmpty())
        file += QStringLiteral(".bak");
    SaveFileButtonEdit->setText(file);
}

void BackupFormBase::ReadFileButtonEditPropertiesButtonClick()
{
    const QString file = UiServices::fileDialogs().openFile(QString(), BackupFilter);
    if (!file.isEmpty())
        ReadFileButtonEdit->setText(file);
}

bool BackupFormBase::takeBackupName(QString *file)
{
    *file = SaveFileButtonEdit->text().trimmed();
    if (file->isEmpty()) {
        UiServices::prompter().info(QStringLiteral("请输入备份文件名称！"));
        return false;
    }
    return true;
}

bool BackupFormBase::takeRestoreName(QString *file)
{
    *file = ReadFileButtonEdit->text().trimmed();
    if (file->isEmpty()) {
        UiServices::prompter().info(QStringLiteral("请选择恢复的文件名称！"));
        return false;
    }
    // isFile is false for a missing path and also for a directory.
    if (!QFileInfo(*file).isFile()) {
        UiServices::prompter().info(QStringLiteral("选择的恢复文件不存在！"));
        return false;
    }
    // Only Yes gives true; any other answer gives false with no further message.
    return UiServices::prompter().askDestructive(QStringLiteral("要用备份的数据库文件覆盖当前的数据库吗？")) == Prompter::Answer::Yes;
}

void BackupFormBase::showBusy()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

void BackupFormBase::endBusy()
{
    QApplication::restoreOverrideCursor();
}
