#pragma once

#include <QPageLayout>
#include <QSize>
#include <QXmlStreamAttributes>

class QXmlStreamReader;
class QXmlStreamWriter;

// Paper and margins of a template, in tenths of a millimetre. The paper is given upright;
// landscape turns it.
struct ReportPageSetup {
    int paperWidth = 2100;
    int paperHeight = 2970;
    bool landscape = false;
    int leftMargin = 100;
    int topMargin = 100;
    int rightMargin = 100;
    int bottomMargin = 100;
    QXmlStreamAttributes extraAttributes;

    // The page as printed: paper size turned by the orientation.
    QSize pageSize() const;
    int contentWidth() const { return pageSize().width() - leftMargin - rightMargin; }
    QPageLayout pageLayout() const;
    void setPageLayout(const QPageLayout &layout);

    // The reader stands on the page element; on return it stands on its end element.
    static ReportPageSetup read(QXmlStreamReader &reader);
    void write(QXmlStreamWriter &writer) const;
};
