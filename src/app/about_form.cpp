/*
 * Lays out the about dialog once in the constructor: a generated picture beside a column of title,
 * edition, version and four supplier lines. The edition and supplier texts are filled from program
 * globals each time the dialog is shown.
 */
#include "about_form.h"

#include "brand_picture.h"

#include "dialog_frame.h"
#include "program_globals.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TAboutForm::TAboutForm(QWidget *parent)
    : QDialog(parent, CloseBoxDialogFlags() | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("AboutForm"));
    setWindowTitle(QStringLiteral("关于"));
    auto *picture = new QLabel(this);
    // The picture is drawn by BrandPicture at 120 by 160 pixels rather than loaded from a file.
    picture->setPixmap(BrandPicture(QSize(120, 160), QStringLiteral("Q"), 54));

    auto *title = new QLabel(QStringLiteral("Quendrel"), this);
    QFont f = title->font();
    // The title is eight points larger than the dialog's own font, and bold.
    f.setPointSize(f.pointSize() + 8);
    f.setBold(true);
    title->setFont(f);
    m_edition = new QLabel(this);
    m_edition->setObjectName(QStringLiteral("EditionLabel"));
    auto *version = new QLabel(QStringLiteral("Version 6.1"), this);
    m_vendor = new QLabel(this);
    m_vendor->setObjectName(QStringLiteral("VendorLabel"));
    m_web = new QLabel(this);
    m_web->setObjectName(QStringLiteral("WebLabel"));
    m_tel = new QLabel(this);
    m_tel->setObjectName(QStringLiteral("TelLabel"));
    m_mail = new QLabel(this);
    m_mail->setObjectName(QStringLiteral("MailLabel"));

    auto *text = new QVBoxLayout;
    auto *titleRow = new QHBoxLayout;
    titleRow->addWidget(title);
    titleRow->addWidget(m_edition);
    titleRow->addStretch();
    text->addLayout(titleRow);
    text->addWidget(version);
    text->addSpacing(12);
    for (QLabel *l : {m_vendor, m_web, m_tel, m_mail}) {
        // The supplier lines can be selected with the mouse for copying, but not edited.
        l->setTextInteractionFlags(Qt::TextSelectableByMouse);
        text->addWidget(l);
    }
    text->addStretch();

    auto *row = new QHBoxLayout(this);
    row->addWidget(picture);
    row->addSpacing(12);
    row->addLayout(text);
    setMinimumWidth(420);
}

void TAboutForm::showEvent(QShowEvent *event)
{
    // FormShow runs before the base class handles the event, so the labels already hold current
    // text when the dialog appears; every show refreshes them.
    FormShow();
    QDialog::showEvent(event);
}

void TAboutForm::FormShow()
{
    m_edition->setText(SqlServerMode ? QStringLiteral("(网络版)") : QStringLiteral("(单机版)"));
    m_mail->setText(QStringLiteral("EMail: ") + VendorMail);
    m_tel->setText(QStringLiteral("Tel  : ") + VendorTel);
    m_web->setText(VendorWeb);
    m_vendor->setText(VendorName);
}
