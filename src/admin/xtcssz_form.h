#pragma once

#include <QDialog>
#include <QVariant>

class QCheckBox;
class QComboBox;
class QPushButton;

// The two system parameters an operator may change: whether the HR work reminder opens at
// start (parameter 0) and how seniority is computed (parameter 1). The running program keeps
// the values it read at start; changes take effect at the next start.
class TXtcsszForm : public QDialog {
    Q_OBJECT

public:
    explicit TXtcsszForm(QWidget *parent = nullptr);

    QCheckBox *sfsxCheckBox = nullptr;
    QComboBox *gljsfsComboBox = nullptr;
    QPushButton *OkBtn = nullptr;
    QPushButton *CancelBtn = nullptr;

    void FormCreate();
    // Writes what the operator changed, each only where it is still as read; another operator's
    // change meanwhile is a conflict.
    void OkBtnClick();

private:
    void showParameter(int number);

    QVariant m_read[2];   // CSSZ of parameters 0 and 1 as read; invalid: the row was missing
    int m_shown[2] = {0, 1};
};
