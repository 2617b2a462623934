/*
 * Tests the Announcements tab of the History window: its list, the addresses of the selected
 * announcement, the channel filter, export and resume. The helper writes a complete announcement
 * through AnnouncementRecorder, with an answer made up on the spot, and returns its id. A test
 * records what it needs, opens the tab, and then moves the current row of the upper table, which
 * decides what the address table shows and whether resume is enabled. Cells are read by column
 * number, so the checks depend on the order of the columns.
 */
#include "HistoryWindowFixture.h"
#include "core/history/AnnouncementHistory.h"
#include "core/indexnow/AnnouncementRecorder.h"
#include "support/PlainSql.h"

#include <QComboBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTimeZone>

namespace {

// The History window's Announcements tab over announcements recorded as the command line and the
// IndexNow and Update Services windows record them.
class HistoryAnnouncementsTab : public HistoryWindowFixture
{
protected:
    // Used both as the endpoint that begin gets and as the one that answers, and expected again in
    // the address table and the CSV.
    static constexpr const char *Service = "http://127.0.0.1:8480/indexnow";

    // An announcement of count addresses on tea.example, the first accepted ones answered, the
    // rest left unsent; its id.
    static qint64 recordAnnouncement(int count, int accepted, RunOutcome outcome,
                                     AnnouncementChannel channel = AnnouncementChannel::IndexNow)
    {
        AnnouncementRecorder recorder(historyPath());
        AnnouncementStart start;
        start.channel = channel;
        start.frontEnd = FrontEnd::Window;
        start.source = AnnouncementSource::Sitemap;
        start.sourceName = QStringLiteral("http://tea.example/sitemap.xml");
        start.addresses = count;
        // The numbers start at 0 and are padded to four digits, so index 7 becomes page/0007 and
        // row 349 of a long list is page/0349.
        QList<AnnouncementLedger::Address> addresses;
        for (int i = 0; i < count; ++i)
            addresses.append({QStringLiteral("http://tea.example/page/%1").arg(i, 4, 10, QLatin1Char('0')),
                              QStringLiteral("2026-12-01")});
        const auto id = recorder.begin(start, {QString::fromLatin1(Service)}, addresses, {});
        EXPECT_TRUE(id) << id.error().toStdString();
        // With accepted at 0 no answer is recorded at all. It must not exceed count, because the
        // loop below takes that many entries from addresses.
        if (accepted > 0) {
            IndexNowBatchOutcome answer;
            answer.endpoint = QString::fromLatin1(Service);
            answer.host = QStringLiteral("tea.example");
            answer.urlCount = accepted;
            // The answer names its addresses as lines, each ended by a newline, and their number
            // agrees with urlCount.
            for (int i = 0; i < accepted; ++i)
                answer.urlLines += addresses[i].address.toUtf8() + '\n';
            answer.status = 202;
            answer.startedAt = QDateTime(QDate(2026, 12, 17), QTime(9, 30), QTimeZone::utc());
            recorder.record(answer);
        }
        recorder.end(outcome);
        // A result here would be an error. Finishing before the return means that the window opens
        // on a history to which this recorder adds nothing more.
        EXPECT_FALSE(recorder.finish());
        // If begin failed, the expectation above has already failed the test, and 0 is returned
        // because there is no value to read.
        return id ? id.value() : 0;
    }

    // Index 1 is the Announcements tab. Call this after recording, as the tests read the rows at
    // once without waiting for them.
    void openAnnouncementsTab()
    {
        openWindow();
        auto *tabs = child<QTabWidget>("historyTabs");
        tabs->setCurrentIndex(1);
    }

    static QByteArray fileContent(const QString &path)
    {
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        return file.readAll();
    }

    QTableView *announcementsView() const { return child<QTableView>("announcementsTable"); }
    QTableView *addressesView() const { return child<QTableView>("announcedAddressesTable"); }
};

TEST_F(HistoryAnnouncementsTab, ListsAnnouncementsNewestFirstAndLoadsAddressesAsTheViewScrolls)
{
    // With 350 addresses, the first page of 300 leaves 50 to be loaded by scrolling.
    const qint64 first = recordAnnouncement(350, 350, RunOutcome::Completed);
    const qint64 second = recordAnnouncement(3, 1, RunOutcome::Stopped);
    openAnnouncementsTab();

    QAbstractItemModel *announcements = announcementsView()->model();
    ASSERT_EQ(announcements->rowCount(), 2);
    EXPECT_EQ(cell(announcements, 0, 0), QString::number(second));
    EXPECT_EQ(cell(announcements, 1, 0), QString::number(first));
    // Column 2 holds the channel, 3 the outcome, 4 the source, 5 the number of addresses and 7 the
    // front end.
    EXPECT_EQ(cell(announcements, 0, 2), "indexnow");
    EXPECT_EQ(cell(announcements, 0, 3), "stopped");
    EXPECT_EQ(cell(announcements, 0, 4), "sitemap");
    EXPECT_EQ(cell(announcements, 0, 5), "3");
    EXPECT_EQ(cell(announcements, 0, 7), "window");
    EXPECT_EQ(announcements->headerData(0, Qt::Horizontal).toString(), "#");

    // The newest is selected: its addresses with the service's answer, the rest unsent.
    QAbstractItemModel *addresses = addressesView()->model();
    // Of the three addresses one was answered: its row has the count 1 and a time, while the next
    // one has the count 0 and an empty time.
    ASSERT_EQ(addresses->rowCount(), 3);
    EXPECT_EQ(cell(addresses, 0, 0), Service);
    EXPECT_EQ(cell(addresses, 0, 1), "http://tea.example/page/0000");
    EXPECT_EQ(cell(addresses, 0, 2), "accepted");
    EXPECT_EQ(cell(addresses, 0, 3), "1");
    EXPECT_FALSE(cell(addresses, 0, 4).isEmpty());
    EXPECT_EQ(cell(addresses, 1, 2), "unsent");
    EXPECT_EQ(cell(addresses, 1, 3), "0");
    EXPECT_TRUE(cell(addresses, 1, 4).isEmpty());

    // The big one opens with its first page; scrolling to the end brings the rest.
    announcementsView()->setCurrentIndex(announcements->index(1, 0));
    // Exactly 300 rows right after the selection shows that the remaining 50 were not read ahead.
    EXPECT_EQ(addresses->rowCount(), 300);
    addressesView()->scrollToBottom();
    // The rest arrives only once the event loop has handled the scrolling, hence the wait.
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return addresses->rowCount() == 350; }));
    EXPECT_EQ(cell(addresses, 349, 1), "http://tea.example/page/0349");
    EXPECT_TRUE(messages.messages().isEmpty()) << messages.texts().join('\n').toStdString();
}

TEST_F(HistoryAnnouncementsTab, ExportWritesEveryAddressAndResumeAsksForTheStoppedOne)
{
    // The stopped announcement is recorded first, so it lands in row 1 and has to be selected
    // before resume can be tried.
    const qint64 stopped = recordAnnouncement(2, 1, RunOutcome::Stopped);
    const qint64 completed = recordAnnouncement(1, 1, RunOutcome::Completed);
    openAnnouncementsTab();
    QSignalSpy resumes(window.get(), &HistoryWindow::announcementResumeRequested);
    auto *resume = child<QPushButton>("resumeAnnouncementButton");
    auto *exportButton = child<QPushButton>("exportAnnouncementButton");

    // The completed one has nothing to resume.
    EXPECT_FALSE(resume->isEnabled());
    announcementsView()->setCurrentIndex(announcementsView()->model()->index(1, 0));
    ASSERT_TRUE(resume->isEnabled());
    resume->click();
    ASSERT_EQ(resumes.count(), 1);
    EXPECT_EQ(resumes.at(0).at(0).toLongLong(), stopped);

    const QString path = TestEnvironment::home() + "/announced.csv";
    files.chooseNext(path);
    exportButton->click();
    ASSERT_EQ(files.shown().size(), 1);
    EXPECT_EQ(files.shown().at(0).nameFilters, QStringList({"CSV File (*.csv)"}));
    // The time is taken from the database with plain SQL, so the export is compared with the
    // stored text whatever its format is.
    const QByteArray answered = PlainSql(historyPath())
                                    .value(QStringLiteral("SELECT answered_at FROM indexnow_addresses WHERE "
                                                          "announcement_id = %1 AND state = 'accepted'")
                                               .arg(stopped))
                                    .toString()
                                    .toUtf8();
    // Lines end in a carriage return and a newline, the header's too. The unsent address keeps its
    // row, with status and time empty but the attempts written as 0, which gives "unsent,,0,".
    EXPECT_EQ(fileContent(path), "endpoint,address,lastmod,state,http_status,attempts,answered_at\r\n"
                                     + QByteArray(Service) + ",http://tea.example/page/0000,2026-12-01,accepted,202,1,"
                                     + answered + "\r\n" + QByteArray(Service)
                                     + ",http://tea.example/page/0001,2026-12-01,unsent,,0,\r\n");
    // The ids have to differ, or the check on the resume signal could not tell the two
    // announcements apart.
    EXPECT_NE(completed, stopped);
    EXPECT_TRUE(messages.messages().isEmpty()) << messages.texts().join('\n').toStdString();
}

// The channel filter shows one channel's announcements; a stopped ping has nothing kept to
// resume, unlike a stopped IndexNow announcement.
TEST_F(HistoryAnnouncementsTab, TheChannelFilterShowsOneChannelAndOnlyIndexNowResumes)
{
    const qint64 indexNow = recordAnnouncement(2, 1, RunOutcome::Stopped);
    const qint64 ping = recordAnnouncement(1, 0, RunOutcome::Stopped, AnnouncementChannel::Ping);
    openAnnouncementsTab();
    auto *channel = child<QComboBox>("announcementChannelCombo");
    auto *resume = child<QPushButton>("resumeAnnouncementButton");
    QAbstractItemModel *announcements = announcementsView()->model();
    ASSERT_EQ(announcements->rowCount(), 2);
    // The ping is the newest and so the selected one. It is stopped, yet resume stays disabled.
    EXPECT_EQ(cell(announcements, 0, 2), "ping");
    EXPECT_FALSE(resume->isEnabled());

    // The ids stand in the expected row order, newest first. The filter's wording differs from the
    // cells: "Update services" lists the announcement whose channel cell reads "ping". WebSub has
    // no announcements here and must leave the table empty, and All must then bring both back.
    const struct {
        QString shown;
        std::vector<qint64> ids;
    } cases[] = {
        {"Update services", {ping}},
        {"IndexNow", {indexNow}},
        {"WebSub", {}},
        {"All", {ping, indexNow}},
    };
    for (const auto &entry : cases) {
        SCOPED_TRACE(entry.shown.toStdString());
        channel->setCurrentText(entry.shown);
        // This has to be an assertion that stops the test, because the loop below uses the row
        // number as an index into ids.
        ASSERT_EQ(announcements->rowCount(), int(entry.ids.size()));
        for (int row = 0; row < announcements->rowCount(); ++row)
            EXPECT_EQ(cell(announcements, row, 0), QString::number(entry.ids[row]));
    }
    // Filtered to IndexNow, row 0 is the stopped announcement with one address still unsent, so
    // resume must become available.
    channel->setCurrentText("IndexNow");
    announcementsView()->setCurrentIndex(announcements->index(0, 0));
    EXPECT_TRUE(resume->isEnabled());
    EXPECT_TRUE(messages.messages().isEmpty()) << messages.texts().join('\n').toStdString();
}

} // namespace
