/*
 * Checks how the Engine Database window presents stored versions: the table with its counts and
 * notes, and the two lists of entries that the selected version added and removed. Versions are
 * recorded through the store and the window is then opened over them; the table runs newest first,
 * so row 0 is the version stored last. The lists are filled by a comparison that runs in the
 * background, so a test waits for it to end before it reads the final lists. Repeats and order do
 * not count in a comparison.
 */
#include "EngineDatabaseFixture.h"

#include "gui/database/VersionsModel.h"
#include "gui/history/RunsModel.h"

#include <QIcon>

namespace {

class EngineDatabaseView : public EngineDatabaseFixture
{
protected:
    QListView *addedView() const { return child<QListView>("addedEntries"); }
    QListView *removedView() const { return child<QListView>("removedEntries"); }
    QString comparisonState() const { return child<QLabel>("comparisonState")->text(); }
};

} // namespace

TEST_F(EngineDatabaseView, ListsTheVersionsNewestFirstWithTheirCountsAndWarnsOfOneWithoutAWebAddress)
{
    const qint64 first = recordLive(listOf({page(1), page(2), page(3)}));
    // An error page the vendor's server sent in place of the list.
    const qint64 errorPage = recordLive("<html><body>Service Unavailable</body></html>\r\n");
    const qint64 imported = recordLive(
        listOf({page(2), page(3), page(4), QStringLiteral("mailto:owner@tea.example"), page(5)}),
        VersionSource::Imported);
    openWindow();

    struct Row {
        qint64 id;
        const char *source;
        qint64 pages, webAddresses, added, removed;
        const char *note;
    };
    // Added and Removed are against the version just before, even when that is the error page. So
    // the import shows 5 added and 1 removed, the single line of HTML, although it shares page(2)
    // and page(3) with the first list. The error page shows 1 added and 3 removed. The mailto
    // entry makes 5 pages but 4 web addresses.
    const Row expected[] = {
        {imported, "imported", 5, 4, 5, 1, "live"},
        {errorPage, "download", 1, 0, 1, 3, "no web address"},
        {first, "download", 3, 3, 3, 0, ""},
    };
    ASSERT_EQ(versions()->rowCount(), 3);
    for (int row = 0; row < 3; ++row) {
        const Row &e = expected[row];
        SCOPED_TRACE(row);
        EXPECT_EQ(cell(versions(), row, VersionsModel::Id), QString::number(e.id));
        // The store sets the time of saving, so the test checks only that one is shown.
        EXPECT_FALSE(cell(versions(), row, VersionsModel::SavedAt).isEmpty());
        EXPECT_EQ(cell(versions(), row, VersionsModel::Source), e.source);
        EXPECT_EQ(cell(versions(), row, VersionsModel::Pages), QString::number(e.pages));
        EXPECT_EQ(cell(versions(), row, VersionsModel::WebAddresses), QString::number(e.webAddresses));
        EXPECT_EQ(cell(versions(), row, VersionsModel::Added), QString::number(e.added));
        EXPECT_EQ(cell(versions(), row, VersionsModel::Removed), QString::number(e.removed));
        EXPECT_EQ(cell(versions(), row, VersionsModel::Note), e.note);
        // The warning depends on a count of zero alone: the icon and both tooltips must be there
        // for the error page and absent from the other rows.
        const bool warned = e.webAddresses == 0;
        const QVariant mark = versions()->index(row, VersionsModel::Note).data(Qt::DecorationRole);
        EXPECT_EQ(!mark.value<QIcon>().isNull(), warned);
        EXPECT_EQ(cell(versions(), row, VersionsModel::Note, Qt::ToolTipRole).contains("no web address"), warned);
        EXPECT_EQ(cell(versions(), row, VersionsModel::WebAddresses, Qt::ToolTipRole).contains("no web address"),
                  warned);
    }
    // The newest, which is the live one, is selected at first.
    EXPECT_EQ(window->selectedVersionId(), imported);
}

// The lists and the row's Added and Removed tell one change: against the version before it.
TEST_F(EngineDatabaseView, TheSelectedVersionShowsWhatItChangedAgainstTheVersionBeforeIt)
{
    const QString other = QStringLiteral("not an address");
    const qint64 oldest = recordLive(listOf({page(1), page(2), page(3), other}));
    // Repeats and order make no change.
    const qint64 reordered = recordLive(listOf({page(3), page(1), page(3), page(2), other}));
    const qint64 middle = recordLive(listOf({page(2), page(9), page(8)}));
    const qint64 live = recordLive(listOf({page(2), page(3), page(4), page(5)}));
    openWindow();

    struct Case {
        qint64 version;
        QStringList added;
        QStringList removed;
        QString state;
        QString against;
    };
    // Added entries come in the order of the selected version, removed ones in that of the version
    // before. The middle version shows it: page(3), page(1) and the odd entry are removed, in the
    // order of the reordered list with its repeat dropped, not in that of the oldest.
    const Case cases[] = {
        {live,
         {page(3), page(4), page(5)},
         {page(9), page(8)},
         QStringLiteral("What the live version %1 added and removed against version %2, the version before it")
             .arg(live)
             .arg(middle),
         QStringLiteral(" against version %1").arg(middle)},
        {middle,
         {page(9), page(8)},
         {page(3), page(1), other},
         QStringLiteral("What version %1 added and removed against version %2").arg(middle).arg(reordered),
         QStringLiteral(" against version %1").arg(reordered)},
        {reordered,
         {},
         {},
         QStringLiteral("against version %1").arg(oldest),
         QStringLiteral(" against version %1").arg(oldest)},
        {oldest,
         {page(1), page(2), page(3), other},
         {},
         QStringLiteral("Version %1 is the first version kept: every entry counts as added.").arg(oldest),
         QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.version);
        chooseVersion(c.version);
        ASSERT_TRUE(waitForComparison());
        EXPECT_EQ(entriesOf(addedView()), c.added);
        EXPECT_EQ(entriesOf(removedView()), c.removed);
        EXPECT_TRUE(comparisonState().contains(c.state)) << comparisonState().toStdString();
        EXPECT_EQ(child<QLabel>("addedCaption")->text(),
                  QStringLiteral("&Added%1 (%2):").arg(c.against).arg(c.added.size()));
        EXPECT_EQ(child<QLabel>("removedCaption")->text(),
                  QStringLiteral("Re&moved%1 (%2):").arg(c.against).arg(c.removed.size()));
        // chooseVersion has made this version's row the current one, so its counts can be held
        // against the lengths of the lists just read.
        const int row = versionsView()->currentIndex().row();
        EXPECT_EQ(cell(versions(), row, VersionsModel::Added), QString::number(c.added.size()));
        EXPECT_EQ(cell(versions(), row, VersionsModel::Removed), QString::number(c.removed.size()));
        const QString counted = cell(versions(), row, VersionsModel::Added, Qt::ToolTipRole);
        EXPECT_TRUE(c.version == oldest ? counted.contains("first one kept") : counted.contains(c.against.trimmed()))
            << counted.toStdString();
    }
}

// A download that brings back a list kept already adds no row: only "Live since" shows it.
TEST_F(EngineDatabaseView, FromAndLiveSinceTellWhereAVersionCameFromAndWhenItLastBecameLive)
{
    const qint64 first = recordLive(listOf({page(1), page(2)}));
    const qint64 second = recordLive(listOf({page(1)}));
    // Recording the first list again gives back the id it already has: the row is reused and only
    // the time at which it became live moves on.
    ASSERT_EQ(recordLive(listOf({page(1), page(2)})), first);
    {
        auto store = DatabaseStore::open(locations);
        ASSERT_TRUE(store.ok());
        // This adds the third row: using a version stores a new one with the same bytes and with
        // second as its parent.
        ASSERT_TRUE(store.value().use(second));
    }
    const QList<DatabaseVersion> stored = storedVersions();
    ASSERT_EQ(stored.size(), 3);
    openWindow();

    EXPECT_EQ(versions()->headerData(VersionsModel::From, Qt::Horizontal).toString(), "From");
    EXPECT_EQ(versions()->headerData(VersionsModel::LiveSince, Qt::Horizontal).toString(), "Live since");
    // Newest first: the restored copy names the version it came from, while the two downloads name
    // none.
    const QString ids[] = {QString::number(second), QString(), QString()};
    for (int row = 0; row < 3; ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(cell(versions(), row, VersionsModel::From), ids[row]);
        EXPECT_EQ(cell(versions(), row, VersionsModel::LiveSince), RunsModel::localTime(stored[row].becameLiveAt));
    }
    // The first list, downloaded again, became live after the second was saved.
    EXPECT_GT(stored[2].becameLiveAt, stored[1].savedAt);
    // Using the second version made its copy live, not the row itself, so that row keeps the time
    // at which it was saved.
    EXPECT_EQ(stored[1].becameLiveAt, stored[1].savedAt);
}

TEST_F(EngineDatabaseView, AVersionWhoseFileIsGoneSaysSoInPlaceOfTheLists)
{
    const qint64 older = recordLive(listOf({page(1)}));
    recordLive(listOf({page(2)}));
    const DatabaseVersion version = storedVersions().constLast();
    ASSERT_EQ(version.id, older);
    // Only the file with the entries goes. The version's record in the history stays, so its row
    // can still be selected.
    ASSERT_TRUE(QFile::remove(locations.versionFile(version.sha256)));
    openWindow();

    chooseVersion(older);
    ASSERT_TRUE(waitForComparison());
    EXPECT_TRUE(comparisonState().contains(QDir::toNativeSeparators(locations.versionFile(version.sha256))))
        << comparisonState().toStdString();
    EXPECT_EQ(addedView()->model()->rowCount(), 0);
    EXPECT_EQ(removedView()->model()->rowCount(), 0);
}

TEST_F(EngineDatabaseView, AMillionEntriesAreComparedWhileTheWindowGoesOn)
{
    constexpr int Entries = 1'000'000;
    QByteArray older;
    QByteArray newer;
    older.reserve(Entries * 32);
    newer.reserve(Entries * 32);
    for (int number = 0; number < Entries; ++number) {
        const QByteArray line = "http://ffa" + QByteArray::number(number) + ".example/add.cgi\r\n";
        // Every thousandth page differs: a thousand removed and a thousand added.
        older += number % 1000 == 0 ? "http://gone" + QByteArray::number(number) + ".example/\r\n" : line;
        newer += line;
    }
    recordLive(older);
    const qint64 newerId = recordLive(newer);
    // The window opens with the newest selected, before the comparison has ended: it runs on
    // another thread.
    openWindow();
    ASSERT_EQ(window->selectedVersionId(), newerId);
    // This needs a comparison that outlasts the opening of the window; with a short list it could
    // have ended by now. The lists stay empty until it has.
    EXPECT_TRUE(comparisonState().startsWith("Comparing")) << comparisonState().toStdString();
    EXPECT_EQ(addedView()->model()->rowCount(), 0);
    // Two minutes in place of the default ten seconds, since comparing a million entries may take
    // longer on a slow machine.
    ASSERT_TRUE(waitForComparison(std::chrono::minutes(2)));
    EXPECT_EQ(addedView()->model()->rowCount(), 1000);
    EXPECT_EQ(removedView()->model()->rowCount(), 1000);
    // Number 0 is a multiple of 1000, so the very first line differs, and its form in the newer
    // list is the text that page(0) builds.
    EXPECT_EQ(entriesOf(addedView()).constFirst(), page(0));
    EXPECT_EQ(entriesOf(removedView()).constFirst(), "http://gone0.example/");
}
