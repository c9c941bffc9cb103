#pragma once

class QMdiArea;
class QWidget;
class TCZRYGLForm;
class WindowRegistry;

// The main window's openers of the administration dialogs: each creates its dialog, shows it
// modally through the registry and frees it. They return the dialog's result.
int OpenXtcsszForm(WindowRegistry &windows, QWidget *owner);    // 系统参数设置 (m_xtcssz)
int OpenSJQLWHForm(WindowRegistry &windows, QWidget *owner);    // 数据初始与清理 (m_csqlwh)
// 数据备份与恢复 (m_DbBackUp): the server dialog when SqlServerMode is set, else the file dialog.
int OpenDBBackupForm(WindowRegistry &windows, QWidget *owner);
int OpenJCDMWHForm(WindowRegistry &windows, QWidget *owner);    // 基础代码维护 (m_jcdmwh)

// 操作人员管理 (m_czygl): one MDI child of the area, opened maximised, brought forward while it is
// open. Null when its lists could not be read.
TCZRYGLForm *OpenCZRYGLForm(WindowRegistry &windows, QMdiArea *area);
