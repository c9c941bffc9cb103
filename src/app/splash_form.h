#pragma once

#include <QWidget>

// The borderless start-up window shown while the main window opens the database.
class TSplashForm : public QWidget {
    Q_OBJECT

public:
    explicit TSplashForm(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};
