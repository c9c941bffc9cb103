#pragma once

class QMdiArea;
class QWidget;
class WindowRegistry;

// How the main window opens the windows of this folder: one function a window.

// 人事工作提醒 (m_rcgztx, b_rcgztx, and the start-up timer): modal; returns the dialog's result.
int OpenRSGZTXForm(WindowRegistry &windows, QWidget *owner);
