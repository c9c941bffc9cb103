#pragma once

class QMdiArea;
class QWidget;
class WindowRegistry;

// How the main window opens the windows of this folder: one function a window.

// 人事工作提醒 (m_rcgztx, b_rcgztx, and the start-up timer): modal; returns the dialog's result.
int OpenRSGZTXForm(WindowRegistry &windows, QWidget *owner);

class RecordQueryWindow;

// 人事工作查询: the record query windows, one MDI child a kind, opened maximised and brought
// forward while open.
RecordQueryWindow *OpenRSHTCXForm(WindowRegistry &windows, QMdiArea *area);   // m_zyhtcx
RecordQueryWindow *OpenZYPXCXForm(WindowRegistry &windows, QMdiArea *area);   // m_zypxcx
RecordQueryWindow *OpenZYKHCXForm(WindowRegistry &windows, QMdiArea *area);   // m_zykhcx
RecordQueryWindow *OpenZYJCCXForm(WindowRegistry &windows, QMdiArea *area);   // m_zyjccx
RecordQueryWindow *OpenZCPDCXForm(WindowRegistry &windows, QMdiArea *area);   // m_zcpdcx
RecordQueryWindow *OpenZYDDCXForm(WindowRegistry &windows, QMdiArea *area);   // m_zyddcx
RecordQueryWindow *OpenZYTJCXForm(WindowRegistry &windows, QMdiArea *area);   // m_zytjcx
