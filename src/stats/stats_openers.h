#pragma once

class QMdiArea;
class QWidget;
class WindowRegistry;

// How the main window opens the windows of this folder: one function a window.
