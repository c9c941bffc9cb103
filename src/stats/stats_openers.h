#pragma once

class QMdiArea;
class QWidget;
class WindowRegistry;

// How the main window opens the windows of this folder: one function a window. Each is one MDI
// child of the area, opened maximised and brought forward while it is open.
QWidget *OpenBDWGLJGHZBForm(WindowRegistry &windows, QMdiArea *area);    // 本单位工龄结构报表 (m_bdwgljghzb)
QWidget *OpenZYGLJGHZBForm(WindowRegistry &windows, QMdiArea *area);     // 职员工龄结构汇总表 (m_zygljghzb)
QWidget *OpenZYNLJGHZBForm(WindowRegistry &windows, QMdiArea *area);     // 职员年龄结构汇总表 (m_zynljghzb)
QWidget *OpenZYCJGZSJHZBForm(WindowRegistry &windows, QMdiArea *area);   // 参加工作时间汇总表 (m_zygzhz)
QWidget *OpenZYWHCDJGHZBForm(WindowRegistry &windows, QMdiArea *area);   // 职员文化程度汇总表 (m_zywhcdhzb)
QWidget *OpenZYGCFBHZBForm(WindowRegistry &windows, QMdiArea *area);     // 职员构成分布汇总表 (m_zyfbhzb)
QWidget *OpenZYGCFXForm(WindowRegistry &windows, QMdiArea *area);        // 职员构成分析 (m_zygcfx)
