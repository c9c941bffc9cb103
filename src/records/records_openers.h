#pragma once

class QMdiArea;
class RecordWindow;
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
// The seven record windows (人事工作管理): one MDI child each, opened maximised, brought forward
// while it is open. Null when its lists could not be read.
RecordWindow *OpenRSHTGLForm(WindowRegistry &windows, QMdiArea *area);   // 职员合同管理 (m_zyhtgl)
RecordWindow *OpenZYPXGLForm(WindowRegistry &windows, QMdiArea *area);   // 职员培训管理 (m_zypxgl)
RecordWindow *OpenZYKHGLForm(WindowRegistry &windows, QMdiArea *area);   // 职员考核管理 (m_zykhgl)
RecordWindow *OpenZYJCGLForm(WindowRegistry &windows, QMdiArea *area);   // 职员奖惩管理 (m_zyjcgl)
RecordWindow *OpenZCPDGLForm(WindowRegistry &windows, QMdiArea *area);   // 职称评定管理 (m_zcpdgl)
RecordWindow *OpenZYDDGLForm(WindowRegistry &windows, QMdiArea *area);   // 职员调动管理 (m_zyddgl)
RecordWindow *OpenZYTJGLForm(WindowRegistry &windows, QMdiArea *area);   // 职员体检管理 (m_Zytjgl)
