#pragma once

class QMdiArea;
class QWidget;
class TDeptEditForm;
class WindowRegistry;

// How the main window opens the windows of this folder: one function a window.

// 组织机构管理 (m_zzjggl): one MDI child of the area, opened maximised, brought forward while it
// is open. Null when the departments could not be read.
TDeptEditForm *OpenDeptEditForm(WindowRegistry &windows, QMdiArea *area);
// 档案属性设置 (m_dazdyxmsz): the custom-attribute dialog, modal; returns its result.
int OpenDAKZSXSZForm(WindowRegistry &windows, QWidget *owner);
class TStafferEditForm;
// 职员档案管理 (m_zydagl, b_zgdagl): one MDI child of the area, opened maximised, brought forward
// while it is open. Null when its lists could not be read.
TStafferEditForm *OpenStafferEditForm(WindowRegistry &windows, QMdiArea *area);
class TStafferQueryForm;
// 职员档案查询 (m_zydacx, b_ZGDACX): one MDI child of the area, opened maximised, brought forward
// while it is open. Null when its lists could not be read.
TStafferQueryForm *OpenStafferQueryForm(WindowRegistry &windows, QMdiArea *area);
