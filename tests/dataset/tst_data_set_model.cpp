/*
 * Checks that DataSetModel presents an in-memory DataSet as a Qt item model. Rows follow the
 * dataset's current view through sorting and filtering, columns follow its fields, and field
 * labels serve as headers. The model's selection model and the dataset's current record move each
 * other. Edits made through setData put the dataset into its edit state and are posted when the
 * view moves to another row, while refused edits emit editFailed. init builds a fresh three-row
 * dataset before every test and cleanup destroys it, so each slot starts from c/30, a/20, b/40
 * with the first record current.
 */
#include "data_set.h"
#include "data_set_model.h"
#include "database.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QtTest>

class TstDataSetModel : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void passesModelTesterThroughEveryChange();
    void showsTheView();
    void currentRowFollowsBothWays();
    void editsGoThroughTheDataSet();

private:
    // Held here and not by the model, so a test can destroy the dataset while a model still refers
    // to it.
    std::unique_ptr<DataSet> m_set;
};

void TstDataSetModel::init()
{
    m_set = std::make_unique<DataSet>();
    // Fields are declared before openInMemory; Code has size 4, which editsGoThroughTheDataSet
    // relies on to refuse a longer text.
    m_set->addField(QStringLiteral("Code"), QMetaType::QString, 4).setLabel(QStringLiteral("编号"));
    m_set->addField(QStringLiteral("Age"), QMetaType::Int).setLabel(QStringLiteral("年龄"));
    // Returns each row's record number, so this column shows the 1-based position in the current
    // view, for example 3 for the third row after sorting.
    m_set->addCalculatedField(QStringLiteral("xh"), QMetaType::Int, [](const DataRow &r) { return r.recNo(); });
    m_set->openInMemory();
    const QList<QVariantList> rows = {{"c", 30}, {"a", 20}, {"b", 40}};
    // Each row is appended, filled by field index and posted, so that the next append starts a new
    // row rather than overwriting this one.
    for (const QVariantList &r : rows) {
        m_set->append();
        m_set->setValue(0, r.at(0));
        m_set->setValue(1, r.at(1));
        m_set->post();
    }
    // The model tests expect this first record to appear as row 0 of the selection.
    m_set->first();
}

void TstDataSetModel::cleanup()
{
    m_set.reset();
}

// Runs the model tester while the dataset goes through most kinds of change it can signal: inserts
// posted and cancelled, deletes, sort and filter changes, changes made with controls disabled, a
// field added while open, close, reopen, and finally destruction of the dataset.
void TstDataSetModel::passesModelTesterThroughEveryChange()
{
    DataSetModel model(m_set.get());
    // In QtTest mode, every inconsistency the tester finds in the model's signals or counts fails
    // this test.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    DataSet &s = *m_set;
    s.append();
    s.setValue(QStringLiteral("Code"), QStringLiteral("d"));
    s.post();
    s.setRecNo(2);
    s.insert();
    s.cancel();
    s.insert();
    s.post();
    s.deleteRecord();
    s.setSort(QStringLiteral("Code DESC"));
    s.setFilter(QStringLiteral("Age>20"));
    // The append, post and delete made while controls are disabled must still leave the model
    // consistent once enableControls runs.
    s.disableControls();
    s.append();
    s.post();
    s.first();
    s.deleteRecord();
    s.enableControls();
    s.clearFilter();
    s.last();
    s.deleteRecord();
    QVERIFY(model.setData(model.index(0, 1), 99));
    // A field added while open counts after reopening: Code, Age and xh plus Late make the 4
    // columns checked below.
    s.addCalculatedField(QStringLiteral("Late"), QMetaType::Int, [](const DataRow &) { return 1; });
    s.close();
    QCOMPARE(model.rowCount(), 0);
    s.openInMemory();
    QCOMPARE(model.columnCount(), 4);
    QCOMPARE(model.rowCount(), 0);
    // Stops before the dataset is destroyed if a check already failed, so the first failure is the
    // one reported.
    if (QTest::currentTestFailed())
        return;
    m_set.reset();   // the model is left empty, not dangling
    QCOMPARE(model.rowCount(), 0);
}

void TstDataSetModel::showsTheView()
{
    DataSetModel model(m_set.get());
    // Sorting by Code reorders the rows to a, b, c; the model must reflect this without being
    // rebuilt.
    m_set->setSort(QStringLiteral("Code"));
    QCOMPARE(model.rowCount(), 3);
    QCOMPARE(model.columnCount(), 3);
    // Code's header is its label; xh has no label, so its header falls back to the field name.
    QCOMPARE(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("编号"));
    QCOMPARE(model.headerData(2, Qt::Horizontal).toString(), QStringLiteral("xh"));
    // The vertical header gives 1-based record numbers: view row 1 shows 2.
    QCOMPARE(model.headerData(1, Qt::Vertical).toInt(), 2);
    QCOMPARE(model.data(model.index(0, 0)).toString(), QStringLiteral("a"));
    QCOMPARE(model.data(model.index(2, 2)).toInt(), 3);
    QVERIFY(model.flags(model.index(0, 0)) & Qt::ItemIsEditable);
    // A calculated field is never editable, and a read-only dataset makes no cell editable.
    QVERIFY(!(model.flags(model.index(0, 2)) & Qt::ItemIsEditable));
    m_set->setReadOnly(true);
    QVERIFY(!(model.flags(model.index(0, 0)) & Qt::ItemIsEditable));
}

void TstDataSetModel::currentRowFollowsBothWays()
{
    DataSetModel model(m_set.get());
    QItemSelectionModel *sel = model.selectionModel();
    QCOMPARE(sel->currentIndex().row(), 0);
    m_set->last();
    // Moving the dataset's record moves the view's current index and selects that whole row.
    QCOMPARE(sel->currentIndex().row(), 2);
    QVERIFY(sel->isRowSelected(2, QModelIndex()));

    QSignalSpy scroll(m_set.get(), &DataSet::afterScroll);
    // Changing the current index in the view moves the dataset to record 2 and fires afterScroll
    // exactly once.
    sel->setCurrentIndex(model.index(1, 1), QItemSelectionModel::ClearAndSelect);
    QCOMPARE(m_set->recNo(), 2);
    QCOMPARE(scroll.count(), 1);

    m_set->setSort(QStringLiteral("Code"));   // the current row moves with its row
    QCOMPARE(sel->currentIndex().row(), m_set->recNo() - 1);
    QCOMPARE(model.data(model.index(sel->currentIndex().row(), 0)).toString(), QStringLiteral("a"));
    // The appended row shows as a fourth view row and becomes current; cancel removes it, and the
    // current row goes back to the dataset's record.
    m_set->append();
    QCOMPARE(sel->currentIndex().row(), 3);
    m_set->cancel();
    QCOMPARE(sel->currentIndex().row(), m_set->recNo() - 1);
    m_set->deleteRecord();
    QCOMPARE(sel->currentIndex().row(), m_set->recNo() - 1);
    // A filter that matches no row leaves the selection with no valid current index.
    m_set->setFilter(QStringLiteral("Code='none'"));
    QVERIFY(!sel->currentIndex().isValid());
}

void TstDataSetModel::editsGoThroughTheDataSet()
{
    DataSetModel model(m_set.get());
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy failed(&model, &DataSetModel::editFailed);
    // The text "21" is converted for the Int field Age; setData first moves the dataset to record
    // 2 and then opens it for edit.
    QVERIFY(model.setData(model.index(1, 1), QStringLiteral("21")));
    QCOMPARE(m_set->recNo(), 2);
    QCOMPARE(m_set->state(), DataSet::State::Edit);
    QCOMPARE(m_set->value(QStringLiteral("Age")), QVariant(21));
    QVERIFY(changed.count() > 0);

    QVERIFY(!model.setData(model.index(1, 0), QStringLiteral("toolong")));   // size 4
    // Each refused setData returns false and emits editFailed once, so the count rises by one per
    // attempt.
    QCOMPARE(failed.count(), 1);
    QVERIFY(!model.setData(model.index(1, 2), 5));                          // calculated
    QCOMPARE(failed.count(), 2);

    // Moving to another row in the view posts the edit.
    model.selectionModel()->setCurrentIndex(model.index(0, 0), QItemSelectionModel::ClearAndSelect);
    QCOMPARE(m_set->state(), DataSet::State::Browse);
    QCOMPARE(m_set->recNo(), 1);
    // bookmarkAt(1) is the view's second row, the one edited above; after the post its Age still
    // reads 21.
    QVERIFY(m_set->gotoBookmark(m_set->bookmarkAt(1)));
    QCOMPARE(m_set->value(QStringLiteral("Age")), QVariant(21));

    // A post the dataset refuses keeps the view on the row being edited.
    m_set->setBeforePost([](DataSet &) { throw DbError(QStringLiteral("不能保存")); });
    // setData itself succeeds; the beforePost handler throws only when moving to another row tries
    // to post.
    QVERIFY(model.setData(model.index(1, 1), 22));
    model.selectionModel()->setCurrentIndex(model.index(2, 0), QItemSelectionModel::ClearAndSelect);
    // The refused post is the third editFailed, and both the dataset and the selection stay on the
    // row being edited.
    QCOMPARE(failed.count(), 3);
    QCOMPARE(m_set->recNo(), 2);
    QCOMPARE(model.selectionModel()->currentIndex().row(), 1);
}

QTEST_GUILESS_MAIN(TstDataSetModel)
#include "tst_data_set_model.moc"
