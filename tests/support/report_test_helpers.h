/*
 * Builds report fixtures for tests and turns rendered output back into plain text. TestLinks owns
 * the seven named dataset links and hands plain pointers to a Report. textObject and band fill in
 * template objects and bands. pageTexts and documentTexts flatten rendered pages into an ordered
 * list of strings that a test can compare.
 */
#pragma once

#include "report.h"
#include "report_data_link.h"
#include "report_document.h"
#include "report_template.h"

#include <QStringList>

#include <algorithm>
#include <memory>
#include <vector>

// The seven dataset links the application owns, by their names.
struct TestLinks {
    // These stay owned here for the object's whole life, and addTo and operator[] give out only
    // plain pointers, so this object must outlive any report that uses them.
    std::vector<std::unique_ptr<ReportDataLink>> links;

    TestLinks()
    {
        for (const char *name : { "MyRMDBDataSet", "gzjlRMDBDataSet", "jyjlRMDBDataSet", "shgxRMDBDataSet",
                                  "TJJLRMDBDataSet", "PXJLRMDBDataSet", "PhotoDBDataSet" })
            links.push_back(std::make_unique<ReportDataLink>(QString::fromLatin1(name)));
    }
    ReportDataLink *operator[](const QString &name) const
    {
        for (const auto &l : links) {
            if (l->name() == name)
                return l.get();
        }
        // An unknown name gives null.
        return nullptr;
    }
    void addTo(Report &report) const
    {
        for (const auto &l : links)
            report.addLink(l.get());
    }
};

inline ReportObject textObject(int x, int y, int width, int height, const QString &text)
{
    ReportObject o;
    o.kind = ReportObject::Kind::Text;
    o.x = x;
    o.y = y;
    o.width = width;
    o.height = height;
    o.text = text;
    // Word wrap is always off in objects built here.
    o.wordWrap = false;
    return o;
}

inline ReportBand band(ReportBand::Type type, int height, const QString &link = {},
                       const QList<ReportObject> &objects = {})
{
    ReportBand b;
    b.type = type;
    b.height = height;
    b.link = link;
    b.objects = objects;
    return b;
}

// The texts of one page from top to bottom, left to right.
inline QStringList pageTexts(const ReportPage &page)
{
    QList<ReportPrimitive> texts;
    for (const ReportPrimitive &p : page.primitives) {
        if (p.kind == ReportPrimitive::Kind::Text)
            texts.append(p);
    }
    // Stable sort by top edge, then by left edge, so texts with equal top and left keep their
    // primitive order. Example: (top 10, left 50), (0, 0), (10, 5) come out as (0, 0), (10, 5),
    // (10, 50).
    std::stable_sort(texts.begin(), texts.end(), [](const ReportPrimitive &a, const ReportPrimitive &b) {
        return a.rect.top() != b.rect.top() ? a.rect.top() < b.rect.top() : a.rect.left() < b.rect.left();
    });
    QStringList out;
    for (const ReportPrimitive &p : texts)
        out.append(p.text());
    return out;
}

inline QStringList documentTexts(const ReportDocument &doc)
{
    QStringList out;
    for (const ReportPage &page : doc.pages)
        out += pageTexts(page);
    return out;
}
