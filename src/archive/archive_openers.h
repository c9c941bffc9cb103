#pragma once

class QMdiArea;
class QWidget;
class WindowRegistry;

// How the main window opens the windows of this folder: one function a window.

class TStafferEditForm;
// 职员档案管理 (m_zydagl, b_zgdagl): one MDI child of the area, opened maximised, brought forward
// while it is open. Null when its lists could not be read.
TStafferEditForm *OpenStafferEditForm(WindowRegistry &windows, QMdiArea *area);
