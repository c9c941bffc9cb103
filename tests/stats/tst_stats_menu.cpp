/*
 * Checks that each statistics menu item opens its summary window only once. Each row builds the
 * small staff archive and a main form, confirms the item is refused before anyone logs in, then
 * sets the operator globals and applies their rights. Triggering the item must then open one
 * maximised MDI subwindow of the expected class and caption, and a second trigger must not add
 * another.
 */
#include "program_globals.h"
#include "quendrel_main_form.h"
#include "stats_fixture.h"

#include <QAction>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QtTest>

#include <memory>

class TestStatsMenu : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() { QUENDREL_REQUIRE_DB(); }

    void menuAndButtonOpenOneWindow_data();
    void menuAndButtonOpenOneWindow();
};

void TestStatsMenu::menuAndButtonOpenOneWindow_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("button");   // empty: the item has none
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("caption");

    QTest::newRow("本单位工龄") << "m_bdwgljghzb" << "b_gljg" << "TBDWGLJGHZBForm" << "本单位工龄结构汇总表";
    QTest::newRow("职员工龄") << "m_zygljghzb" << "" << "TZYGLJGHZBForm" << "职员工龄结构汇总表";
    QTest::newRow("年龄") << "m_zynljghzb" << "b_nljghzb" << "TZYNLJGHZBForm" << "职员年龄结构汇总表";
    QTest::newRow("参加工作时间") << "m_zygzhz" << "" << "TZYCJGZSJHZBForm" << "职员参加工作时间汇总表";
    QTest::newRow("文化程度") << "m_zywhcdhzb" << "b_zywhcd" << "TZYWHCDJGHZBForm" << "职员文化程度结构汇总表";
    QTest::newRow("构成分布") << "m_zyfbhzb" << "b_zyfb" << "TZYGCFBHZBForm" << "职员构成分布汇总表";
    QTest::newRow("构成分析") << "m_zygcfx" << "b_gcfx" << "TZYGCFXForm" << "职员构成分析";
}

// Once the operator may use it, the item opens its window maximised; the item again, or its
// toolbar button, brings the same window forward.
void TestStatsMenu::menuAndButtonOpenOneWindow()
{
    QFETCH(QString, item);
    QFETCH(QString, button);
    QFETCH(QString, window);
    QFETCH(QString, caption);
    StatsFixture f;
    TQuendrelMainForm form;
    QVERIFY(!form.openFunction(item));   // nobody has logged in
    // Rights are applied from the OperatorId global, so both globals must be set before
    // ApplyOperatorRights.
    OperatorId = QStringLiteral("20010100000000000001");
    OperatorCode = QStringLiteral("Admin");
    form.ApplyOperatorRights(OperatorId);

    form.action(item)->trigger();
    const auto subs = form.mdiArea()->subWindowList();
    QCOMPARE(subs.size(), 1);
    // The widget's class name is compared as bytes, so the window column must hold the exact class
    // name.
    QCOMPARE(subs.at(0)->widget()->metaObject()->className(), window.toLatin1());
    QCOMPARE(subs.at(0)->widget()->windowTitle(), caption);
    QVERIFY(subs.at(0)->isMaximized());
    // Rows whose button column is empty trigger the item a second time instead.
    form.action(button.isEmpty() ? item : button)->trigger();
    QCOMPARE(form.mdiArea()->subWindowList().size(), 1);
    // An empty prompter means no message was shown at any point in the row.
    QVERIFY(f.ui.prompter.texts().isEmpty());
}

QTEST_MAIN(TestStatsMenu)
#include "tst_stats_menu.moc"
