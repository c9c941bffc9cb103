/*
 * Declares the about dialog, whose labels are refilled on every show and exposed through
 * accessors.
 */
#pragma once

#include <QDialog>

class QLabel;

// The about box: product, edition, version and the supplier's particulars.
class TAboutForm : public QDialog {
    Q_OBJECT

public:
    explicit TAboutForm(QWidget *parent = nullptr);

    // Each accessor returns a label that FormShow fills, so callers can check the shown text.
    QLabel *editionLabel() const { return m_edition; }
    QLabel *mailLabel() const { return m_mail; }
    QLabel *telLabel() const { return m_tel; }
    QLabel *webLabel() const { return m_web; }
    QLabel *vendorLabel() const { return m_vendor; }

    void FormShow();

protected:
    void showEvent(QShowEvent *event) override;

private:
    QLabel *m_edition;
    QLabel *m_mail;
    QLabel *m_tel;
    QLabel *m_web;
    QLabel *m_vendor;
};
