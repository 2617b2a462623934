#include "EngineDatabaseFixture.h"

#include "core/history/HistoryDatabase.h"
#include "core/history/HistorySql.h"
#include "gui/database/ProposalsModel.h"
#include "gui/database/PruneDialog.h"
#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <QSpinBox>
#include <QThreadPool>

namespace {

// The plan is made on another thread: the dialog opens at once and stays usable, shows only the
// plan for the number of runs asked for last, and can close while a plan is under way. The
// dialogs stand alone over a store of the test's own, as the window opens them over its store;
// the window itself would read the history again each time it is activated.
class PruneDialogPlanning : public EngineDatabaseFixture
{
protected:
    void SetUp() override
    {
        EngineDatabaseFixture::SetUp();
        // Failed in all three runs, in the last two, and in the last one only.
        recordRun({{dead, {}, "Connection refused"}, {twoOfThree, 200, {}}, {lastOnly, 200, {}}, {healthy, 200, {}}});
        recordRun({{dead, {}, "Connection refused"}, {twoOfThree, 503, {}}, {lastOnly, 200, {}}, {healthy, 200, {}}});
        recordRun({{dead, {}, "Timeout"}, {twoOfThree, 503, {}}, {lastOnly, {}, "Timeout"}, {healthy, 200, {}}});
        recordLive(listOf({healthy, lastOnly, dead, twoOfThree, page(5)}));
        auto opened = DatabaseStore::open(locations);
        ASSERT_TRUE(opened.ok()) << opened.error().toStdString();
        store.emplace(std::move(opened.value()));
    }

    void TearDown() override
    {
        for (const QPointer<PruneDialog> &dialog : std::as_const(dialogs))
            delete dialog.data();
        settle();
    }

    // Returns before any plan can be delivered: plans come back through this thread's events.
    PruneDialog *openDialog()
    {
        auto *dialog = new PruneDialog(*store);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->open();
        dialogs.append(dialog);
        return dialog;
    }

    static QString countLine(const PruneDialog *dialog) { return in<QLabel>(dialog, "pruneCount")->text(); }

    // Until the plans left behind by a closed dialog or a changed number have ended, and
    // whatever they delivered has been handled.
    static void settle()
    {
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::sendPostedEvents();
    }

    const QString dead = page(1);
    const QString twoOfThree = page(2);
    const QString lastOnly = page(3);
    const QString healthy = page(4);
    std::optional<DatabaseStore> store;
    QList<QPointer<PruneDialog>> dialogs;
};

// Holds the history's write lock, as a run recording its pages does: a plan that finds lot.vl
// changed records it, so it waits for the lock for as long as it is held.
class HistoryWriteLock
{
public:
    HistoryWriteLock(const DataLocations &locations)
    {
        // A time a second ago makes lot.vl look changed since the window's store last read it.
        QFile live(locations.liveFile);
        EXPECT_TRUE(live.open(QIODevice::ReadWrite));
        EXPECT_TRUE(live.setFileTime(live.fileTime(QFileDevice::FileModificationTime).addSecs(-1),
                                     QFileDevice::FileModificationTime));
        auto history = HistoryDatabase::open(locations.historyFile);
        EXPECT_TRUE(history.ok()) << history.error().toStdString();
        if (!history)
            return;
        m_history = history.value();
        const auto refused = HistorySql::beginWrite(m_history->connection());
        EXPECT_EQ(refused, std::nullopt);
    }
    ~HistoryWriteLock() { release(); }

    void release()
    {
        if (m_history)
            HistorySql::rollback(m_history->connection());
        m_history.reset();
    }

private:
    std::shared_ptr<HistoryDatabase> m_history;
};

} // namespace

TEST_F(PruneDialogPlanning, OpensAtOnceSaysItIsReadingAndThenShowsTheProposals)
{
    HistoryWriteLock lock(locations);
    PruneDialog *dialog = openDialog();
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_TRUE(dialog->isPlanning());
    EXPECT_EQ(countLine(dialog), "Reading the run history…");
    EXPECT_FALSE(in<QPushButton>(dialog, "removePagesButton")->isEnabled());
    EXPECT_EQ(in<QTableView>(dialog, "proposedPages")->model()->rowCount(), 0);

    // The dialog goes on handling events while the plan waits for the history.
    ASSERT_TRUE(TestEnvironment::waitUntil([] { return QThreadPool::globalInstance()->activeThreadCount() > 0; }));
    QCoreApplication::processEvents();
    EXPECT_TRUE(dialog->isPlanning());
    EXPECT_EQ(countLine(dialog), "Reading the run history…");

    lock.release();
    ASSERT_TRUE(planShown(dialog));
    EXPECT_EQ(proposedColumn(dialog, ProposalsModel::Address), QStringList({dead}));
    EXPECT_EQ(proposedColumn(dialog, ProposalsModel::LastError), QStringList({"Timeout"}));
    EXPECT_EQ(countLine(dialog), "1 of the 5 pages of the engine database failed in each of their last 3 runs.");
    QPushButton *remove = in<QPushButton>(dialog, "removePagesButton");
    EXPECT_TRUE(remove->isVisible());
    EXPECT_TRUE(remove->isEnabled());
    EXPECT_TRUE(remove->isDefault());
    EXPECT_EQ(remove->text(), "&Remove 1 Page");
}

TEST_F(PruneDialogPlanning, ANumberChangedWhilePlansRunShowsThePlanForTheLastNumberOnly)
{
    PruneDialog *dialog = openDialog();
    // Every list the table is given, from the first plan to the last.
    QList<QStringList> shown;
    // Goes before shown does.
    QObject listening;
    const QAbstractItemModel *proposals = in<QTableView>(dialog, "proposedPages")->model();
    QObject::connect(proposals, &QAbstractItemModel::modelReset, &listening,
                     [&] { shown.append(proposedColumn(dialog, ProposalsModel::Address)); });

    auto *failedRuns = in<QSpinBox>(dialog, "failedRuns");
    failedRuns->setValue(1);
    failedRuns->setValue(2);
    EXPECT_EQ(countLine(dialog), "Reading the run history…");
    ASSERT_TRUE(planShown(dialog));
    settle();

    // Three runs would leave out the page that failed in two; one would add the page that
    // failed only in the last.
    EXPECT_EQ(shown, QList<QStringList>({{dead, twoOfThree}}));
    EXPECT_EQ(countLine(dialog), "2 of the 5 pages of the engine database failed in each of their last 2 runs.");
    EXPECT_EQ(in<QPushButton>(dialog, "removePagesButton")->text(), "&Remove 2 Pages");
    EXPECT_TRUE(in<QPushButton>(dialog, "removePagesButton")->isEnabled());
}

TEST_F(PruneDialogPlanning, ClosingWhileAPlanRunsCrashesNothingAndTheNextPlanArrives)
{
    const QByteArray live = liveBytes();
    {
        HistoryWriteLock lock(locations);
        QPointer<QDialog> dialog = openDialog();
        ASSERT_TRUE(TestEnvironment::waitUntil([] { return QThreadPool::globalInstance()->activeThreadCount() > 0; }));
        dialog->reject();
        ASSERT_TRUE(TestEnvironment::waitUntil([&] { return dialog.isNull(); }));
    }
    // The plan now ends with no dialog to take it.
    settle();
    EXPECT_EQ(liveBytes(), live);
    EXPECT_TRUE(messages.messages().isEmpty());

    PruneDialog *again = openDialog();
    ASSERT_TRUE(planShown(again));
    EXPECT_EQ(proposedColumn(again, ProposalsModel::Address), QStringList({dead}));
}
