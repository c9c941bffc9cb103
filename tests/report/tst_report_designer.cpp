/*
 * Exercises the report designer end to end against a template file written fresh before each test.
 * init saves a two-band template into a temporary directory: a page header at band 0, and at band
 * 1 a master-data band bound to MyRMDBDataSet. It also binds an in-memory staff source to that
 * link, collects the report's messages in m_messages and answers every question with No. Each test
 * loads that file, shows a ReportDesigner on it and acts through the canvas, property panel,
 * toolbar or modal dialogs. Dialogs are driven by a zero-delay single-shot timer queued just
 * before the call that opens them, so its lambda runs inside the dialog's own event loop.
 */
#include "memory_source.h"
#include "report_design_canvas.h"
#include "report_designer.h"
#include "report_expression_editor.h"
#include "report_preview.h"
#include "report_property_panel.h"
#include "report_test_helpers.h"

#include <QDoubleSpinBox>
#include <QLabel>
#include <QMimeData>
#include <QScrollArea>
#include <QPlainTextEdit>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QTemporaryDir>
#include <QUndoStack>
#include <QtTest>

using T = ReportBand::Type;
using Ref = ReportDesignCanvas::ObjectRef;

// Drives the designer as a clerk would, with the mouse on its canvas, on a real template file.
class TstReportDesigner : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this before every test slot, so each test starts from the same file bytes, the
    // same one-row source and an empty message list.
    void init();
    void dragUndoSaveLeavesTheFileUnchanged();
    void resizeDropDeleteAndUndoAll();
    void missingTemplateStartsEmptyAndSavesUnderItsName();
    void expressionEditorOffersNamesAndShowsErrors();
    void previewShowsTotalsAndConditions();
    void undoButtonsKeepTheirPlace();
    void enterInANumberBoxOnlyConfirmsIt();

private:
    // Returns the template file as it is on disk, or an empty array when it cannot be opened.
    QByteArray fileBytes() const;
    // Presses at a scene point, moves halfway and then the full distance in viewport pixels, and
    // releases there.
    void drag(ReportDesignCanvas *canvas, const QPointF &fromScene, const QPoint &by);

    // Lives as long as the test object, so m_path stays valid across all test slots.
    QTemporaryDir m_dir;
    QString m_path;
    // Declared before m_links and m_report, so it is destroyed after them; the link only gets its
    // raw pointer through setSource.
    std::unique_ptr<MemorySource> m_staff;
    std::unique_ptr<TestLinks> m_links;
    std::unique_ptr<Report> m_report;
    // dragUndoSaveLeavesTheFileUnchanged expects this to stay empty, i.e. no message was shown
    // during drag, undo and save.
    QStringList m_messages;
};

void TstReportDesigner::init()
{
    m_path = m_dir.filePath("StafferDA.rmf");
    // Removes whatever a previous test saved at this path, so saveFile always writes the same
    // two-band template.
    QFile::remove(m_path);
    ReportTemplate t;
    // Object {1,1} in the tests: x 300, width 500, height 60, showing the XM field; padding 8 is
    // checked later to survive a drag.
    ReportObject field = textObject(300, 0, 500, 60, "[MyRMDBDataSet.XM]");
    field.padding = 8;
    // Band 0 is the page header, band 1 the master data; object {1,0} is the caption at x 0, width
    // 300, height 60.
    t.bands = { band(T::PageHeader, 100, {}, { textObject(0, 0, 600, 100, "职员档案") }),
                band(T::MasterData, 200, "MyRMDBDataSet", { textObject(0, 0, 300, 60, "姓名"), field }) };
    QString error;
    QVERIFY(t.saveFile(m_path, &error));
    // A single row with Id "1", so the preview and field lists have one record to show.
    m_staff = std::make_unique<MemorySource>(QStringList{ "Id", "XM" }, QList<QVariantList>{ { "1", "甲" } });
    m_links = std::make_unique<TestLinks>();
    (*m_links)["MyRMDBDataSet"]->setSource(m_staff.get());
    m_report = std::make_unique<Report>(QStringLiteral("MyRMReport"));
    m_links->addTo(*m_report);
    m_messages.clear();
    m_report->setMessageHandler([this](const QString &text) { m_messages.append(text); });
    // Declining every question keeps any prompt from blocking the test with a real message box.
    m_report->setQuestionHandler([](const QString &) { return QMessageBox::No; });
}

void TstReportDesigner::expressionEditorOffersNamesAndShowsErrors()
{
    QVERIFY(m_report->LoadFromFile(m_path));
    // Makes dwmc one of the names the expression editor offers, as checked below.
    m_report->setVariableNames({ QStringLiteral("dwmc") });
    ReportDesigner designer(m_report.get());
    designer.show();
    QVERIFY(QTest::qWaitForWindowExposed(&designer));
    // Selects the field object; the second argument is the current band, the one deleteSelection
    // removes when no object is selected.
    designer.canvas()->select({ { 1, 1 } }, 1);

    bool seen = false;
    // QVERIFY inside the lambda returns only from the lambda, so seen proves the lambda got past
    // finding the editor.
    QTimer::singleShot(0, this, [&] {
        auto *editor = qobject_cast<ReportExpressionEditor *>(QApplication::activeModalWidget());
        QVERIFY(editor);
        seen = true;
        QCOMPARE(editor->text(), QStringLiteral("[MyRMDBDataSet.XM]"));
        QStringList offered;
        // The iterator walks every item, including the children of grouping items, so nested
        // function entries are found too.
        for (QTreeWidgetItemIterator it(editor->choices()); *it; ++it)
            offered.append((*it)->text(0));
        for (const char *name : { "XM", "dwmc", "页码", "IF(条件, 成立时的值, 不成立时的值)", "SUM(表达式, '范围')",
                                  "CHINESEMONEY(金额)", "AGE(起始日期, 截止日期)" })
            QVERIFY2(offered.contains(QString::fromUtf8(name)), name);
        QCOMPARE(editor->problem(), QStringLiteral("正确"));
        editor->setText(QStringLiteral("姓名\n[LEFT(MyRMDBDataSet.XM 1)]"));
        QCOMPARE(editor->problem(), QStringLiteral("第2行第24个字符：此处不应有“1”"));
        // A field the bound dataset lacks is named where it stands.
        editor->setText(QStringLiteral("姓名：[MyRMDBDataSet.XM] [MyRMDBDataSet.Nope]"));
        // Counted from 1, "姓名：[MyRMDBDataSet.XM] [" takes 23 characters, so the unknown name
        // starts at the 24th, after its own bracket.
        QCOMPARE(editor->problem(), QStringLiteral("第1行第24个字符：没有字段“MyRMDBDataSet.Nope”"));
        // Double-clicking a function puts the cursor between its parentheses.
        editor->setText(QStringLiteral("共"));
        // The cursor is put at the end of the text so the inserted function follows the existing
        // character.
        QTextCursor end(editor->findChild<QPlainTextEdit *>()->document());
        end.movePosition(QTextCursor::End);
        editor->findChild<QPlainTextEdit *>()->setTextCursor(end);
        const QList<QTreeWidgetItem *> count = editor->choices()->findItems(
            QStringLiteral("COUNT(表达式, '范围')"), Qt::MatchExactly | Qt::MatchRecursive);
        QCOMPARE(count.size(), 1);
        // The text typed next lands between the parentheses, giving 共COUNT(MyRMDBDataSet.XM)
        // without brackets, stored exactly as accepted.
        editor->insert(count.first());
        editor->findChild<QPlainTextEdit *>()->insertPlainText(QStringLiteral("MyRMDBDataSet.XM"));
        editor->accept();
    });
    designer.editExpression(ReportPropertyPanel::ExpressionTarget::Text);
    QVERIFY(seen);
    QCOMPARE(designer.workingTemplate().bands.at(1).objects.at(1).text, QStringLiteral("共COUNT(MyRMDBDataSet.XM)"));
    // The whole editor session is a single undo step, which restores the original field text.
    designer.undo();
    QCOMPARE(designer.workingTemplate().bands.at(1).objects.at(1).text, QStringLiteral("[MyRMDBDataSet.XM]"));

    // A text that cannot be parsed shows its position on the designer's status line.
    ReportObject broken = designer.workingTemplate().bands.at(1).objects.at(1);
    // Counted from 1, the 9th character is the space after the open parenthesis, where the operand
    // is missing.
    broken.text = QStringLiteral("共[COUNT( ]人");
    QTimer::singleShot(0, this, [&] {
        auto *editor = qobject_cast<ReportExpressionEditor *>(QApplication::activeModalWidget());
        QVERIFY(editor);
        editor->setText(broken.text);
        editor->accept();
    });
    designer.editExpression(ReportPropertyPanel::ExpressionTarget::Text);
    bool shown = false;
    // The status line is found by its text, among all the designer's labels.
    for (QLabel *label : designer.findChildren<QLabel *>())
        shown = shown || label->text() == QStringLiteral("表达式错误，第9个字符：表达式不完整");
    QVERIFY(shown);

    // So does a field the dataset lacks.
    QTimer::singleShot(0, this, [&] {
        auto *editor = qobject_cast<ReportExpressionEditor *>(QApplication::activeModalWidget());
        QVERIFY(editor);
        // The lowercase xm passes because field names ignore case; the unknown name starts at the
        // 20th character, after "[MyRMDBDataSet.xm][".
        editor->setText(QStringLiteral("[MyRMDBDataSet.xm][MyRMDBDataSet.Nope]"));
        editor->accept();
    });
    designer.editExpression(ReportPropertyPanel::ExpressionTarget::Text);
    shown = false;
    for (QLabel *label : designer.findChildren<QLabel *>())
        shown = shown || label->text() == QStringLiteral("表达式错误，第20个字符：没有字段“MyRMDBDataSet.Nope”");
    QVERIFY(shown);
}

void TstReportDesigner::previewShowsTotalsAndConditions()
{
    // Totals and conditions edited in the designer show in its preview before anything is saved.
    m_staff = std::make_unique<MemorySource>(QStringList{ "Id", "XM" },
                                             QList<QVariantList>{ { "1", "甲" }, { "2", "乙" }, { "3", "丙" } });
    (*m_links)["MyRMDBDataSet"]->setSource(m_staff.get());
    QVERIFY(m_report->LoadFromFile(m_path));
    ReportDesigner designer(m_report.get());
    designer.show();
    QVERIFY(QTest::qWaitForWindowExposed(&designer));
    // The new band is appended, so its index is the last one in the list.
    designer.addBand(T::ReportSummary);
    const int summary = int(designer.workingTemplate().bands.size()) - 1;
    QCOMPARE(designer.workingTemplate().bands.at(summary).type, T::ReportSummary);
    designer.addObject(summary, QPoint(0, 0), ReportObject::Kind::Text, QStringLiteral("共[COUNT()]人"));
    // Nothing is selected and band 1 is current, so BandCondition edits the master band's printIf
    // (checked below).
    designer.canvas()->select({}, 1);
    QTimer::singleShot(0, this, [&] {
        auto *editor = qobject_cast<ReportExpressionEditor *>(QApplication::activeModalWidget());
        QVERIFY(editor);
        // Excludes the row with Id 2, so only rows 1 and 3 print.
        editor->setText(QStringLiteral("[MyRMDBDataSet.Id] <> '2'"));
        QCOMPARE(editor->problem(), QStringLiteral("正确"));
        editor->accept();
    });
    designer.editExpression(ReportPropertyPanel::ExpressionTarget::BandCondition);
    QCOMPARE(designer.workingTemplate().bands.at(1).printIf, QStringLiteral("[MyRMDBDataSet.Id] <> '2'"));

    QStringList texts;
    // The texts are captured inside the preview's modal loop, before reject closes it.
    QTimer::singleShot(0, this, [&] {
        auto *preview = qobject_cast<ReportPreview *>(QApplication::activeModalWidget());
        QVERIFY(preview);
        texts = documentTexts(preview->document());
        preview->reject();
    });
    designer.preview();
    // The page header prints once, the caption and name print for rows 1 and 3, and COUNT in the
    // summary gives 2, counting only printed rows.
    QCOMPARE(texts, (QStringList{ "职员档案", "姓名", "甲", "姓名", "丙", "共2人" }));
}

void TstReportDesigner::undoButtonsKeepTheirPlace()
{
    QVERIFY(m_report->LoadFromFile(m_path));
    ReportDesigner designer(m_report.get());
    designer.show();
    QVERIFY(QTest::qWaitForWindowExposed(&designer));
    auto *bar = designer.findChild<QToolBar *>();
    QVERIFY(bar);
    QAction *undo = nullptr;
    QAction *redo = nullptr;
    // Actions are found by their caption's prefix; the check below then requires the caption to be
    // exactly that word.
    for (QAction *a : bar->actions()) {
        if (a->text().startsWith(QStringLiteral("撤销")))
            undo = a;
        else if (a->text().startsWith(QStringLiteral("重做")))
            redo = a;
    }
    QVERIFY(undo && redo);
    QVERIFY(!undo->isEnabled());
    // Records each action's widget geometry, with a null rect for actions without a widget, so any
    // shift of any button shows up.
    const auto buttonPlaces = [bar] {
        QList<QRect> places;
        for (QAction *a : bar->actions())
            places.append(bar->widgetForAction(a) ? bar->widgetForAction(a)->geometry() : QRect());
        return places;
    };
    const QList<QRect> before = buttonPlaces();

    // An edit is named in the undo button's tooltip, not in its caption: no button moves.
    designer.addObject(1, QPoint(1000, 0), ReportObject::Kind::Text, QStringLiteral("新文字"));
    QApplication::processEvents();
    QCOMPARE(buttonPlaces(), before);
    QVERIFY(undo->isEnabled());
    QCOMPARE(undo->text(), QStringLiteral("撤销"));
    // "撤销：" is three characters, so a tooltip longer than three must name the edit after the
    // colon.
    QVERIFY2(undo->toolTip().startsWith(QStringLiteral("撤销：")) && undo->toolTip().size() > 3,
             qPrintable(undo->toolTip()));
    designer.undo();
    QApplication::processEvents();
    QVERIFY(redo->isEnabled());
    QCOMPARE(redo->text(), QStringLiteral("重做"));
    QVERIFY(redo->toolTip().startsWith(QStringLiteral("重做：")));
    QCOMPARE(buttonPlaces(), before);
}

void TstReportDesigner::enterInANumberBoxOnlyConfirmsIt()
{
    QVERIFY(m_report->LoadFromFile(m_path));
    ReportDesigner designer(m_report.get());
    designer.show();
    QVERIFY(QTest::qWaitForWindowExposed(&designer));
    designer.canvas()->select({ { 1, 1 } }, 1);
    // The field starts with no border, so a border ticked by Enter would show as a nonzero frame.
    QCOMPARE(designer.workingTemplate().bands.at(1).objects.at(1).frame, 0);
    auto *panel = designer.findChild<ReportPropertyPanel *>();
    QVERIFY(panel);
    // The panel shows its rows whole: its page scrolls down, never cut off at the right.
    auto *page = panel->findChild<QScrollArea *>();
    QVERIFY(page && page->widget());
    // The content's minimum width must fit the viewport, otherwise rows would be clipped at the
    // right instead of scrolling down.
    QVERIFY2(page->viewport()->width() >= page->widget()->minimumSizeHint().width(),
             qPrintable(QStringLiteral("%1 < %2").arg(page->viewport()->width()).arg(page->widget()->minimumSizeHint().width())));
    // Every number box the panel shows for a text: place, size, line width.
    int boxes = 0;
    for (QDoubleSpinBox *box : panel->findChildren<QDoubleSpinBox *>()) {
        // Skips boxes the panel hides for a text object, so only the shown boxes are pressed.
        if (!box->isVisibleTo(&designer))
            continue;
        ++boxes;
        box->setFocus();
        QTest::keyClick(box, Qt::Key_Return);
        // Both the main Return key and the keypad Enter key are tried on each box.
        QTest::keyClick(box, Qt::Key_Enter);
    }
    // At least five boxes: place x and y, width, height and line width.
    QVERIFY(boxes >= 5);
    // No border is ticked, no step is taken, the designer stays open.
    QCOMPARE(designer.workingTemplate().bands.at(1).objects.at(1).frame, 0);
    // A zero count shows that Enter pushed no undo step.
    QCOMPARE(designer.undoStack()->count(), 0);
    // Enter must not have reached a default button that closes the designer.
    QVERIFY(designer.isVisible());
}

QByteArray TstReportDesigner::fileBytes() const
{
    QFile f(m_path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void TstReportDesigner::drag(ReportDesignCanvas *canvas, const QPointF &fromScene, const QPoint &by)
{
    QWidget *viewport = canvas->viewport();
    // Scene points are mapped to viewport pixels, since the mouse events go to the viewport.
    const QPoint from = canvas->mapFromScene(fromScene);
    QTest::mousePress(viewport, Qt::LeftButton, {}, from);
    // The intermediate move lets the canvas see motion before the release; by / 2 rounds each
    // coordinate toward zero.
    QTest::mouseMove(viewport, from + by / 2);
    QTest::mouseMove(viewport, from + by);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, from + by);
}

void TstReportDesigner::dragUndoSaveLeavesTheFileUnchanged()
{
    const QByteArray original = fileBytes();
    QVERIFY(m_report->LoadFromFile(m_path));
    ReportDesigner designer(m_report.get());
    designer.show();
    QVERIFY(QTest::qWaitForWindowExposed(&designer));
    ReportDesignCanvas *canvas = designer.canvas();

    const Ref field{ 1, 1 };
    const QRectF before = canvas->sceneRectOf(field);
    // The center of the object starts a move, not a resize, so the object shifts by about 60 by 30
    // pixels.
    drag(canvas, before.center(), QPoint(60, 30));
    const ReportObject &moved = designer.workingTemplate().bands.at(1).objects.at(1);
    // The field started at 300,0, so both coordinates must have grown.
    QVERIFY2(moved.x > 300 && moved.y > 0, qPrintable(QStringLiteral("%1,%2").arg(moved.x).arg(moved.y)));
    QCOMPARE(moved.x % ReportDesignCanvas::Grid, 0);   // snapped to the grid
    QCOMPARE(moved.y % ReportDesignCanvas::Grid, 0);
    QCOMPARE(moved.padding, 8);   // what the panel does not show stays
    QCOMPARE(canvas->selectedObjects(), QList<Ref>{ field });
    QVERIFY(designer.isModified());
    // Edits stay in the working template until save.
    QCOMPARE(fileBytes(), original);   // nothing is written before saving

    designer.undo();
    // The undone template serializes to the very bytes saveFile wrote, so saving it must rewrite
    // the same file.
    QCOMPARE(designer.workingTemplate().toXml(), original);
    QVERIFY(designer.save());
    QCOMPARE(fileBytes(), original);
    QVERIFY(!designer.isModified());
    // Save reported nothing through the message handler.
    QVERIFY(m_messages.isEmpty());
}

void TstReportDesigner::resizeDropDeleteAndUndoAll()
{
    const QByteArray original = fileBytes();
    QVERIFY(m_report->LoadFromFile(m_path));
    ReportDesigner designer(m_report.get());
    designer.show();
    QVERIFY(QTest::qWaitForWindowExposed(&designer));
    ReportDesignCanvas *canvas = designer.canvas();
    // A reference into the designer's working template, so it shows every later edit without being
    // fetched again.
    const ReportTemplate &t = designer.workingTemplate();

    // Select the caption, then pull its bottom-right grip.
    const QRectF caption = canvas->sceneRectOf({ 1, 0 });
    // The click selects the caption first; the drag below starts on its bottom-right corner, which
    // is a resize grip only while selected.
    QTest::mouseClick(canvas->viewport(), Qt::LeftButton, {}, canvas->mapFromScene(caption.center()));
    QCOMPARE(canvas->selectedObjects(), QList<Ref>({ { 1, 0 } }));
    drag(canvas, caption.bottomRight(), QPoint(40, 40));
    QVERIFY(t.bands.at(1).objects.at(0).width > 300);
    QVERIFY(t.bands.at(1).objects.at(0).height > 60);
    // Resizing from the bottom-right grip keeps the left edge at 0 while width and height grow
    // from 300 and 60.
    QCOMPARE(t.bands.at(1).objects.at(0).x, 0);

    // Drag the master band's bottom edge down.
    const QRectF master = canvas->bandSceneRect(1);
    // Pulls band 1's bottom edge 40 pixels down from 200; the new height snaps to the grid.
    drag(canvas, QPointF(master.center().x(), master.bottom()), QPoint(0, 40));
    QVERIFY(t.bands.at(1).height > 200);
    QCOMPARE(t.bands.at(1).height % ReportDesignCanvas::Grid, 0);

    // A field dropped from the field list becomes a text object showing it.
    QMimeData mime;
    // The payload is the field's bracketed expression, which becomes the new object's text.
    mime.setData(ReportDesignCanvas::FieldMimeType, QByteArrayLiteral("[MyRMDBDataSet.Id]"));
    const QPoint dropAt = canvas->mapFromScene(master.topLeft() + QPointF(1000, 100));
    QDragEnterEvent enter(dropAt, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(canvas->viewport(), &enter);
    // The canvas must accept the drag-enter with this MIME type before the drop is delivered.
    QVERIFY(enter.isAccepted());
    QDropEvent drop(dropAt, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(canvas->viewport(), &drop);
    QCOMPARE(t.bands.at(1).objects.size(), 3);
    QCOMPARE(t.bands.at(1).objects.at(2).text, QStringLiteral("[MyRMDBDataSet.Id]"));
    // Snapping may move the drop point by up to one grid step.
    QVERIFY(qAbs(t.bands.at(1).objects.at(2).x - 1000) <= ReportDesignCanvas::Grid);
    QCOMPARE(canvas->selectedObjects(), QList<Ref>({ { 1, 2 } }));

    // Delete removes the selection; with nothing selected, the current band.
    QTest::keyClick(canvas, Qt::Key_Delete);
    QCOMPARE(t.bands.at(1).objects.size(), 2);
    // With no object selected and band 0 current, deleteSelection removes the page header, leaving
    // the master band alone.
    canvas->select({}, 0);
    designer.deleteSelection();
    QCOMPARE(t.bands.size(), 1);
    QCOMPARE(t.bands.first().type, T::MasterData);

    // Five steps: resize, band height, drop, key delete, band delete.
    QCOMPARE(designer.undoStack()->count(), 5);
    while (designer.undoStack()->canUndo())
        designer.undo();
    QCOMPARE(t.toXml(), original);
    // Undoing back to the loaded state clears the modified flag as well.
    QVERIFY(!designer.isModified());
}

void TstReportDesigner::missingTemplateStartsEmptyAndSavesUnderItsName()
{
    // A template that cannot be loaded is not designed over the one loaded before.
    QVERIFY(m_report->LoadFromFile(m_path));
    // This load fails; the designer below must start empty instead of showing the template loaded
    // just before.
    QVERIFY(!m_report->LoadFromFile(m_dir.filePath("hxgzz")));
    ReportDesigner designer(m_report.get());
    QVERIFY(designer.workingTemplate().isEmpty());
    designer.addBand(T::MasterData);
    designer.addObject(0, QPoint(10, 10), ReportObject::Kind::Text, QStringLiteral("[MyRMDBDataSet.XM]"));
    // The report title is placed first, pushing the master band to index 1; that band carries the
    // MyRMDBDataSet link though none was given.
    designer.addBand(T::ReportTitle);
    QCOMPARE(designer.workingTemplate().bands.first().type, T::ReportTitle);
    QCOMPARE(designer.workingTemplate().bands.at(1).link, QStringLiteral("MyRMDBDataSet"));
    // The template is saved under the name that failed to load, with .rmf added, as the next load
    // shows.
    QVERIFY(designer.save());

    Report other(QStringLiteral("MyRMReport"));
    QVERIFY(other.LoadFromFile(m_dir.filePath("hxgzz.rmf")));
    QCOMPARE(other.reportTemplate().toXml(), designer.workingTemplate().toXml());
    // The designing report takes what was saved.
    QVERIFY(m_report->isLoaded());
    QCOMPARE(m_report->reportTemplate().bands.size(), 2);
}

QTEST_MAIN(TstReportDesigner)
#include "tst_report_designer.moc"
