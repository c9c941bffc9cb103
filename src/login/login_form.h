#pragma once

#include <QDialog>

#include <functional>

class QLineEdit;
class QPushButton;

// The login dialog: login code and password, three tries per opening.
class TLoginForm : public QDialog {
    Q_OBJECT

public:
    explicit TLoginForm(QWidget *parent = nullptr, std::function<void(const QString &operatorId)> loggedIn = {},
                        std::function<bool()> mayLogIn = {});

    // Called after a successful login with the operator's id (the main window applies rights).
    std::function<void(const QString &operatorId)> onLoggedIn;
    // Asked once the code and password are right, before anything changes (the main window
    // closes the open windows). False stops the login: the dialog closes and the operator
    // logged in before stays logged in.
    std::function<bool()> mayLogIn;

    QLineEdit *CodeTextEdit = nullptr;
    QLineEdit *PassTextEdit = nullptr;
    QPushButton *Okbtn = nullptr;
    QPushButton *CancelBtn = nullptr;

    void FormShow();
    void OkbtnClick();
    int failedAttempts() const { return m_failed; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void failed();
    int m_failed = 0;
};
