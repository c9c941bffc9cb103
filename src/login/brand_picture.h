#pragma once

#include <QList>
#include <QPair>
#include <QPixmap>
#include <QSize>
#include <QString>

// The program's built-in picture: a blue gradient with a title, and a subtitle below it when
// given. Sizes are pixels. The login dialogs, about box, splash and main window all use it.
QPixmap BrandPicture(const QSize &size, const QString &title, int titlePixels, const QString &subtitle = {});

class QDialog;
class QLineEdit;
class QPushButton;

// The frame of the login and change-of-password dialogs: the brand picture on the left, the
// labelled fields and the two buttons (made here, named Okbtn and CancelBtn) on the right.
void LayOutBrandDialog(QDialog *dialog, const QList<QPair<QString, QLineEdit *>> &fields, const QString &okCaption,
                       QPushButton **ok, QPushButton **cancel);
