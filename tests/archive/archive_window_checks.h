#pragma once

// Checks both staff archive windows share.

#include "app_context.h"
#include "batch_modif_form.h"
#include "data_grid.h"
#include "data_set.h"
#include "database.h"
#include "detail_panel.h"
#include "listshowsz_form.h"
#include "lookup_form.h"
#include "scripted_prompter.h"
#include "window_registry.h"

#include <QApplication>
#include <QComboBox>
#include <QLayout>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QRegion>
#include <QTabWidget>
#include <QtTest>
#include <QStringList>

// What the three list dialogs offer an operator for a staff list: the column titles of 设置 and
// the field captions of 查找 and 批量修改, in that order.
inline QStringList OfferedByListDialogs(DataGrid &grid, DataSet &set)
{
    TLISTShowSZForm settings;
    settings.LoadGridColumns(grid);
    TLookupForm find;
    find.LoadFields(set);
    TBatchModifForm batch;
    batch.LoadFields(set);
    QStringList offered;
    const int name = settings.ListADOQuery->fieldIndex(QStringLiteral("Name"));
    for (int row = 0; row < settings.ListADOQuery->count(); ++row)
        offered << settings.ListADOQuery->valueAt(row, name).toString();
    for (QComboBox *box : {find.xmComboBox, batch.xmComboBox})
        for (int i = 0; i < box->count(); ++i)
            offered << box->itemText(i);
    return offered;
}

// On a full screen the photograph keeps its size right of the boxes of 基本信息, and the tabs
// take the height their editors need while the list takes the rest, also when the window grows.
inline void CheckFullScreenLayout(QWidget &window, DataGrid *list, QTabWidget *tabs, PictureBox *photo)
{
    window.resize(1600, 900);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QApplication::processEvents();
    QCOMPARE(photo->size(), QSize(150, 190));
    QVERIFY(photo->parentWidget()->rect().contains(photo->geometry()));
    const QWidget *boxes = photo->parentWidget()->layout()->itemAt(0)->widget();
    QVERIFY(boxes && boxes != photo);
    QVERIFY(boxes->geometry().right() < photo->geometry().left());

    const int need = tabs->minimumSizeHint().height();
    QCOMPARE(tabs->height(), need);
    const int listHeight = list->height();
    window.resize(1600, 1000);
    QApplication::processEvents();
    QCOMPARE(tabs->height(), need);
    QCOMPARE(list->height(), listHeight + 100);
}

// What the operator sees of the photograph of 基本信息 when the window is opened from its menu on
// a 1600×1000 screen: all of it, with the window maximised and at its own size. What shows is what
// the window, the tabs and the workspace leave uncovered, not where the page puts the photograph.
template <typename Form>
void CheckPhotographSeenWhole(Form *(*open)(WindowRegistry &, QMdiArea *))
{
    QMdiArea area;
    area.resize(1600, 880);   // the workspace of the maximised main window
    area.show();
    QVERIFY(QTest::qWaitForWindowExposed(&area));
    WindowRegistry windows;
    Form *form = open(windows, &area);
    QVERIFY(form);
    auto *sub = qobject_cast<QMdiSubWindow *>(form->parentWidget());
    QVERIFY(sub);
    form->StafferPageControl->setCurrentIndex(0);
    const auto seenWhole = [form](const char *how) {
        QApplication::processEvents();
        PictureBox *photo = form->PhotoImage;
        const QRect seen = photo->visibleRegion().boundingRect();
        QVERIFY2(photo->isVisible() && photo->visibleRegion() == QRegion(photo->rect()),
                 qPrintable(QStringLiteral("%1: %2x%3 of 150x190 seen at (%4,%5)")
                                .arg(QString::fromLatin1(how)).arg(seen.width()).arg(seen.height())
                                .arg(seen.x()).arg(seen.y())));
        QCOMPARE(photo->size(), QSize(150, 190));
    };
    QVERIFY(sub->isMaximized());   // the opener maximises it
    for (const char *how : {"maximised", "normal size", "maximised again"}) {
        if (qstrcmp(how, "normal size") == 0)
            sub->showNormal();
        else if (!sub->isMaximized())
            sub->showMaximized();
        seenWhole(how);
        if (QTest::currentTestFailed())
            return;
    }
}

// A picture read that fails under an open window (the column gone meanwhile) is told once for
// the three pictures, and the three boxes show nothing; once the column is back, moving to the
// staff member again shows his pictures without a word. `other` is listed but not yet shown,
// and has a left palm print.
template <typename Form>
void CheckFailedPictureReadToldOnce(Form &form, DataSet &staff, ScriptedPrompter &prompter, const QString &other)
{
    const QString id = QStringLiteral("Id");
    QVERIFY(staff.value(id).toString() != other);
    AppDb().execute(QStringLiteral("alter table H_Staffer rename column Photo to PhotoGone"));
    prompter.clear();
    QVERIFY(staff.locate(id, other));
    QCOMPARE(prompter.texts().size(), 1);
    for (PictureBox *box : {form.PhotoImage, form.LeftImage, form.RightImage})
        QVERIFY(!box->hasPicture());

    AppDb().execute(QStringLiteral("alter table H_Staffer rename column PhotoGone to Photo"));
    staff.first();
    if (staff.value(id).toString() == other)
        staff.last();
    QVERIFY(staff.locate(id, other));
    QCOMPARE(prompter.texts().size(), 1);
    QVERIFY(form.LeftImage->hasPicture());
}
