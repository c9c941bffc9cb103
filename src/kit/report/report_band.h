#pragma once

#include "report_object.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QXmlStreamAttributes>

class QXmlStreamReader;
class QXmlStreamWriter;

// A horizontal strip of the page that is printed as a whole: once, once per page, or once per
// row of the dataset link it is bound to. Heights are tenths of a millimetre.
//
// The order of the bands in a template gives their relations: a master data band takes the
// master header and group headers above it; detail data bands below a master data band belong
// to it, each with the detail header just above it and the detail footer just below it; group
// footers and the master footer below them close the master's section.
struct ReportBand {
    enum class Type {
        ReportTitle,
        PageHeader,
        MasterHeader,
        GroupHeader,
        MasterData,
        DetailHeader,
        DetailData,
        DetailFooter,
        GroupFooter,
        MasterFooter,
        ReportSummary,
        PageFooter,
    };

    Type type = Type::MasterData;
    int height = 100;
    QString link;        // data bands: name of the dataset link walked
    QString condition;   // group header: expression whose change starts a new group
    QString printIf;     // the band prints only when this expression holds; empty: always
    bool newPage = false;   // start a new page before it (data bands: before each row)
    bool repeatOnEveryPage = false;   // master header: printed again at the top of each page
    QList<ReportObject> objects;

    QXmlStreamAttributes extraAttributes;
    QStringList extraElements;

    bool isDataBand() const { return type == Type::MasterData || type == Type::DetailData; }
    static QList<Type> allTypes();
    static QString typeCaption(Type type);
    static QString typeName(Type type);
    // The reader stands on the band's start element; on return it stands on its end element.
    static ReportBand read(QXmlStreamReader &reader, QString *error);
    void write(QXmlStreamWriter &writer) const;
};
