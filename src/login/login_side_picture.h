#pragma once

#include <QPixmap>

// The picture on the left of the login and change-of-password dialogs.
QPixmap LoginSidePicture();
