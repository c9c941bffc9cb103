#pragma once

#include <QDialog>

class QPushButton;

// Empties the HR data tables once the organisation has finished trying the system with sample
// data: departments, staff and the eleven sub-record tables, in one transaction. Code tables,
// operators, parameters, custom attribute settings and import rules stay.
class TSJQLWHForm : public QDialog {
    Q_OBJECT

public:
    explicit TSJQLWHForm(QWidget *parent = nullptr);

    // The tables emptied, in order.
    static const QStringList &ClearedTables();

    QPushButton *QLYSSJBtn = nullptr;

    void QLYSSJBtnClick();
};
