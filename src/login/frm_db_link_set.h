/*
 * Declares the connection-settings dialog as a QDialog whose widgets are public pointers, null
 * until built. Its handlers for showing, choosing a database type, the third radio button, saving
 * and testing the link are plain methods rather than declared slots, and showEvent is overridden
 * to hook into each showing.
 */
#pragma once

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;

// The link-settings dialog: edits DbConfig.ini after a failed server connection.
class TFrmDBLinkSet : public QDialog {
    Q_OBJECT

public:
    explicit TFrmDBLinkSet(QWidget *parent = nullptr);

    QComboBox *cmbDBType = nullptr;
    QRadioButton *rad_1 = nullptr;
    QRadioButton *rad_2 = nullptr;
    QRadioButton *rad_3 = nullptr;
    QLabel *labDb = nullptr;
    QLineEdit *edtDB = nullptr;
    QLineEdit *edtServerName = nullptr;
    QLineEdit *edtUser = nullptr;
    QLineEdit *edtPass = nullptr;
    QSpinBox *edtTimeOut = nullptr;
    QPushButton *btnLinkTest = nullptr;
    QPushButton *btnSave = nullptr;
    QPushButton *btnCancel = nullptr;

    void FormShow();
    void cmbDBTypeClick();
    void rad_3Click();
    void btnSaveClick();
    void btnLinkTestClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    QString selectedKind(const QString &none) const;
};
