/*
 * Drives the window's four actions, using an older version, removing dead pages, importing and
 * exporting, by clicking its buttons. Lists are recorded through the store before the window
 * opens, a file choice or an answer is queued before the click that needs it, and the result is
 * then checked in files, stored versions and widgets. Where a test loops over answers, the
 * declining pass comes first and must leave everything as it was. Recorded messages pile up across
 * passes, so a count taken beforehand is used where their number matters.
 */
#include "EngineDatabaseFixture.h"
#include "core/text/Sha256.h"

#include "gui/database/ImportPreviewDialog.h"
#include "gui/database/ProposalsModel.h"
#include "gui/database/PruneDialog.h"
#include "gui/database/VersionsModel.h"
#include "support/TestEnvironment.h"

#include <QDialogButtonBox>
#include <QSpinBox>

namespace {

class EngineDatabaseActions : public EngineDatabaseFixture
{
protected:
    // Writes the bytes under the home folder rather than among the engine's files, and gives back
    // the full path to queue as the file dialog's choice.
    QString ownFile(const QString &name, const QByteArray &bytes) const
    {
        const QString path = TestEnvironment::home() + QLatin1Char('/') + name;
        TestEnvironment::writeFile(path, bytes);
        return path;
    }
};

} // namespace

TEST_F(EngineDatabaseActions, UseThisVersionAsksAndOnYesWritesItsExactBytesAsARestore)
{
    // Bytes a parse would not give back as they were: a byte-order mark, quotes, bare LF.
    const QByteArray earlier = "\xEF\xBB\xBF\"http://ffa1.example/a,b\"\nhttp://ffa2.example/\n";
    // The bytes are recorded directly because listOf would write CR LF and no quotes, and so could
    // not show whether a restore rewrites them.
    const qint64 earlierId = recordLive(earlier);
    const QByteArray current = listOf({page(3)});
    const qint64 currentId = recordLive(current);

    // No must leave two versions, and Yes then makes three. The other way round, the No pass would
    // find three stored.
    for (const bool yes : {false, true}) {
        SCOPED_TRACE(yes ? "yes" : "no");
        const qsizetype asked = messages.messages().size();
        openWindow();
        EXPECT_FALSE(button("useButton")->isEnabled()) << "the live version is selected";
        chooseVersion(earlierId);
        ASSERT_TRUE(button("useButton")->isEnabled());
        messages.answerNext(yes);
        button("useButton")->click();

        ASSERT_EQ(messages.messages().size(), asked + 1);
        EXPECT_EQ(messages.messages().constLast().icon, QMessageBox::Question);
        EXPECT_TRUE(messages.texts().constLast().contains(QStringLiteral("version %1").arg(earlierId)))
            << messages.texts().constLast().toStdString();
        const QList<DatabaseVersion> stored = storedVersions();
        if (!yes) {
            EXPECT_EQ(liveBytes(), current);
            ASSERT_EQ(stored.size(), 2);
            EXPECT_EQ(stored.constFirst().id, currentId);
            EXPECT_EQ(versions()->rowCount(), 2);
        } else {
            EXPECT_EQ(liveBytes(), earlier);
            ASSERT_EQ(stored.size(), 3);
            EXPECT_EQ(stored.constFirst().source, VersionSource::Restored);
            // A restore is a new version whose parent is the one it was taken from, although the
            // bytes are the same. The older row stays.
            EXPECT_EQ(stored.constFirst().parent, earlierId);
            EXPECT_TRUE(stored.constFirst().live);
            // The list shows it at once, live and selected.
            EXPECT_EQ(versions()->rowCount(), 3);
            EXPECT_EQ(cell(versions(), 0, VersionsModel::Source), "restored");
            EXPECT_EQ(cell(versions(), 0, VersionsModel::Note), "live");
            EXPECT_EQ(window->selectedVersionId(), stored.constFirst().id);
            EXPECT_FALSE(button("useButton")->isEnabled());
        }
        // openWindow builds the new window before the pointer lets go of the old one, so without
        // this two windows would be alive together for a moment.
        window.reset();
    }
}

TEST_F(EngineDatabaseActions, UsingAVersionWithoutAWebAddressWarnsInTheQuestion)
{
    // An error page saved as a list is kept as a version like the others, and can therefore be
    // chosen for use.
    const qint64 errorPage = recordLive("<html>Bad Gateway</html>");
    recordLive(listOf({page(1)}));
    openWindow();
    chooseVersion(errorPage);
    button("useButton")->click();
    ASSERT_EQ(messages.texts().size(), 1);
    EXPECT_TRUE(messages.texts().constFirst().contains("no web address"))
        << messages.texts().constFirst().toStdString();
    EXPECT_EQ(liveBytes(), listOf({page(1)}));
}

TEST_F(EngineDatabaseActions, RemoveDeadPagesProposesThePagesThatKeptFailingAndRemovesThemOnConfirmation)
{
    const QString dead = page(1);
    const QString refusing = page(2);
    const QString twoOfThree = page(3);
    const QString healthy = page(4);
    // Oldest run first: dead fails three times with errors, refusing with 404, 404 and 500,
    // twoOfThree succeeds once and then fails twice, and healthy succeeds throughout. With three
    // failed runs required, dead and refusing qualify; with two, twoOfThree joins them.
    recordRun({{dead, {}, "Connection refused"}, {refusing, 404, {}}, {twoOfThree, 200, {}}, {healthy, 200, {}}});
    recordRun({{dead, {}, "Connection refused"}, {refusing, 404, {}}, {twoOfThree, {}, "Timeout"}, {healthy, 200, {}}});
    recordRun({{dead, {}, "Could not resolve host"}, {refusing, 500, {}}, {twoOfThree, 503, {}}, {healthy, 200, {}}});
    // Proposals follow the order of this list, not that of the runs: with two failed runs required
    // they come as dead, twoOfThree, refusing.
    const QByteArray live = listOf({healthy, dead, twoOfThree, refusing});
    const qint64 liveId = recordLive(live);
    openWindow();

    button("pruneButton")->click();
    auto *dialog = openedDialog<PruneDialog>();
    ASSERT_TRUE(dialog);
    // The dialog can be visible while its plan is still being worked out, so the table is read
    // only once planning has ended. The same holds after the spin box changes.
    ASSERT_TRUE(planShown(dialog));
    EXPECT_EQ(in<QSpinBox>(dialog, "failedRuns")->value(), DatabaseStore::DefaultFailedRuns);
    EXPECT_EQ(proposedColumn(dialog, ProposalsModel::Address), QStringList({dead, refusing}));
    // The newest run supplies the error: dead shows the third run's message, not the "Connection
    // refused" of the first two. A failure that has only a status is worded from it, so 500 gives
    // "HTTP 500".
    EXPECT_EQ(proposedColumn(dialog, ProposalsModel::LastError), QStringList({"Could not resolve host", "HTTP 500"}));
    EXPECT_EQ(proposedColumn(dialog, ProposalsModel::LastRun), QStringList({"3", "3"}));
    EXPECT_EQ(in<QLabel>(dialog, "pruneCount")->text(),
              "2 of the 4 pages of the engine database failed in each of their last 3 runs.");

    // Fewer runs reach the page that failed in its last two.
    in<QSpinBox>(dialog, "failedRuns")->setValue(2);
    ASSERT_TRUE(planShown(dialog));
    EXPECT_EQ(proposedColumn(dialog, ProposalsModel::Address), QStringList({dead, twoOfThree, refusing}));
    QPushButton *remove = in<QPushButton>(dialog, "removePagesButton");
    EXPECT_EQ(remove->text(), "&Remove 3 Pages");
    EXPECT_TRUE(remove->isDefault());

    // No: nothing changes and the dialog stays.
    remove->click();
    ASSERT_EQ(messages.messages().size(), 1);
    EXPECT_EQ(messages.messages().constLast().icon, QMessageBox::Question);
    EXPECT_EQ(liveBytes(), live);
    EXPECT_TRUE(dialog->isVisible());

    messages.answerNext(true);
    remove->click();
    // The plan in force is the one for two failed runs, so twoOfThree goes as well and one page of
    // the four is left.
    EXPECT_EQ(liveBytes(), listOf({healthy}));
    EXPECT_TRUE(closed(dialog));
    const QList<DatabaseVersion> stored = storedVersions();
    ASSERT_EQ(stored.size(), 2);
    EXPECT_EQ(stored.constFirst().source, VersionSource::Pruned);
    EXPECT_EQ(stored.constFirst().parent, liveId);
    EXPECT_EQ(cell(versions(), 0, VersionsModel::Source), "pruned");
    EXPECT_EQ(cell(versions(), 0, VersionsModel::From), QString::number(liveId));
    EXPECT_EQ(window->selectedVersionId(), stored.constFirst().id);
    // The lists show what the prune did, not an empty comparison of the live one with itself.
    ASSERT_TRUE(waitForComparison());
    EXPECT_TRUE(entriesOf(child<QListView>("addedEntries")).isEmpty());
    EXPECT_EQ(entriesOf(child<QListView>("removedEntries")), QStringList({dead, twoOfThree, refusing}));
    EXPECT_EQ(child<QLabel>("removedCaption")->text(), QStringLiteral("Re&moved against version %1 (3):").arg(liveId));
}

TEST_F(EngineDatabaseActions, WithNoDeadPageThePruneDialogSaysSoAndOffersNothingToConfirm)
{
    // page(2) has failed in the one run there is, which falls short of the three in a row that the
    // default asks for.
    recordRun({{page(1), 200, {}}, {page(2), {}, "Timeout"}});
    recordLive(listOf({page(1), page(2)}));
    openWindow();

    button("pruneButton")->click();
    auto *dialog = openedDialog<PruneDialog>();
    ASSERT_TRUE(dialog);
    ASSERT_TRUE(planShown(dialog));
    EXPECT_EQ(in<QTableView>(dialog, "proposedPages")->model()->rowCount(), 0);
    EXPECT_EQ(in<QLabel>(dialog, "pruneCount")->text(),
              "No page failed in each of its last 3 runs: there is nothing to remove.");
    // The button is hidden, not merely disabled. Return in the spin box must then close the dialog
    // without a question and without a new version.
    EXPECT_FALSE(in<QPushButton>(dialog, "removePagesButton")->isVisible());
    // Enter closes it.
    QTest::keyClick(in<QSpinBox>(dialog, "failedRuns"), Qt::Key_Return);
    EXPECT_TRUE(closed(dialog));
    EXPECT_TRUE(messages.messages().isEmpty());
    EXPECT_EQ(storedVersions().size(), 1);
}

TEST_F(EngineDatabaseActions, ImportShowsWhatTheFileHoldsAndStoresItsBytesOnlyWhenConfirmed)
{
    const QByteArray current = listOf({page(1)});
    recordLive(current);
    // Seven entries, in which page(2) stands three times and page(3) twice. That gives 5 web
    // addresses (3 + 2), 2 other entries, and 3 repeats beyond the first (2 + 1) from 2 duplicated
    // entries.
    const QByteArray own = listOf({page(2), QStringLiteral("ftp://old.example/"), page(3), page(2),
                                   QStringLiteral("not an address"), page(2), page(3)});
    const QString path = ownFile(QStringLiteral("my-list.txt"), own);

    // Cancelling leaves one stored version, so that the import can be seen to make two.
    for (const bool confirm : {false, true}) {
        SCOPED_TRACE(confirm ? "import" : "cancel");
        openWindow();
        // The choice has to be queued before the click, since the file dialog is expected to have
        // been shown by the time the click returns.
        files.chooseNext(path);
        button("importButton")->click();
        ASSERT_FALSE(files.shown().isEmpty());
        EXPECT_EQ(files.shown().constLast().acceptMode, QFileDialog::AcceptOpen);
        EXPECT_EQ(files.shown().constLast().nameFilters, QStringList({"Text Files (*.txt *.vl)", "All Files (*)"}));

        auto *preview = openedDialog<ImportPreviewDialog>();
        ASSERT_TRUE(preview);
        EXPECT_EQ(in<QLabel>(preview, "importFile")->text(), "my-list.txt");
        EXPECT_EQ(in<QLabel>(preview, "importEntries")->text(), "7");
        EXPECT_EQ(in<QLabel>(preview, "importWebAddresses")->text(), "5");
        EXPECT_EQ(entriesOf(in<QListView>(preview, "otherEntries")),
                  QStringList({"ftp://old.example/", "not an address"}));
        EXPECT_EQ(entriesOf(in<QListView>(preview, "duplicateEntries")), QStringList({page(2), page(3)}));
        EXPECT_TRUE(in<QLabel>(preview, "duplicateEntriesCaption")->text().contains("2 entries; 3 repeats"));
        // Nothing changes while the preview is looked at.
        EXPECT_EQ(liveBytes(), current);

        auto *box = preview->findChild<QDialogButtonBox *>();
        if (confirm) {
            // The window has a button of this name too, so this one is looked up inside the
            // preview.
            in<QPushButton>(preview, "importButton")->click();
            // The file goes in whole, with its repeats and the two entries that are no web
            // address.
            EXPECT_EQ(liveBytes(), own);
            const QList<DatabaseVersion> stored = storedVersions();
            ASSERT_EQ(stored.size(), 2);
            EXPECT_EQ(stored.constFirst().source, VersionSource::Imported);
            EXPECT_EQ(cell(versions(), 0, VersionsModel::Source), "imported");
            EXPECT_EQ(window->selectedVersionId(), stored.constFirst().id);
            ASSERT_TRUE(waitForComparison());
            // The comparison goes by distinct entries: the seven in the file become four added, in
            // the order in which they first appear.
            EXPECT_EQ(entriesOf(child<QListView>("addedEntries")),
                      QStringList({page(2), "ftp://old.example/", page(3), "not an address"}));
            EXPECT_EQ(entriesOf(child<QListView>("removedEntries")), QStringList({page(1)}));
        } else {
            // The button box does not handle Escape, so the key goes up to the dialog, which
            // rejects on it.
            QTest::keyClick(box, Qt::Key_Escape);
            EXPECT_TRUE(closed(preview));
            EXPECT_EQ(liveBytes(), current);
            EXPECT_EQ(storedVersions().size(), 1);
        }
        // The preview itself is the confirmation, so neither pass brings up a message box.
        EXPECT_TRUE(messages.messages().isEmpty());
        window.reset();
    }
}

TEST_F(EngineDatabaseActions, ImportingAListKeptAlreadySaysWhichVersionItIs)
{
    const QByteArray first = listOf({page(1)});
    const qint64 firstId = recordLive(first);
    const qint64 secondId = recordLive(listOf({page(2)}));
    // The cases build on each other and cannot be swapped. The second version is live at first, so
    // importing the first list makes the first version live again. Importing the same bytes under
    // another name then finds it live already and changes nothing.
    const struct {
        QString name;
        QByteArray bytes;
        QString said;
    } cases[] = {
        {"first.txt", first, QStringLiteral("This list is already kept as version %1; now live.").arg(firstId)},
        {"again.txt", first,
         QStringLiteral("This list is already kept as version %1, the live one; nothing changed.").arg(firstId)},
    };
    openWindow();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        const qsizetype before = messages.messages().size();
        files.chooseNext(ownFile(c.name, c.bytes));
        button("importButton")->click();
        auto *preview = openedDialog<ImportPreviewDialog>();
        ASSERT_TRUE(preview);
        in<QPushButton>(preview, "importButton")->click();

        EXPECT_EQ(messages.texts().mid(before), QStringList{c.said});
        EXPECT_EQ(liveBytes(), first);
        // Importing bytes that are already kept adds no row, unlike a restore with the Use button,
        // which stores a new version.
        EXPECT_EQ(versions()->rowCount(), 2);
        EXPECT_EQ(window->selectedVersionId(), firstId);
        // Carries out pending deletions now. A closed preview still waiting for its own could
        // otherwise be the one findChild returns in the next pass, and openedDialog would wait in
        // vain for it to be visible.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Confirms the premise: if both lists had the same id, the checks against firstId could not
    // tell which version became live.
    EXPECT_NE(secondId, firstId);
}

TEST_F(EngineDatabaseActions, ARefusedImportShowsWhyNamingTheFileAndChangesNothing)
{
    const QByteArray current = listOf({page(1)});
    recordLive(current);
    struct Case {
        const char *name;
        QByteArray bytes;
        const char *reason;
    };
    const Case cases[] = {
        {"empty.txt", {}, "it is empty"},
        {"words.txt", "just some words\r\nand more\r\n", "holds no web address"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const qsizetype shown = messages.messages().size();
        const QString path = ownFile(QString::fromLatin1(c.name), c.bytes);
        openWindow();
        files.chooseNext(path);
        button("importButton")->click();
        // The refusal is expected within the click and before a preview is made, so there is
        // nothing to wait for.
        ASSERT_EQ(messages.messages().size(), shown + 1);
        const QString message = messages.texts().constLast();
        EXPECT_EQ(messages.messages().constLast().icon, QMessageBox::Warning);
        EXPECT_TRUE(message.contains(QDir::toNativeSeparators(path))) << message.toStdString();
        EXPECT_TRUE(message.contains(c.reason)) << message.toStdString();
        EXPECT_FALSE(window->findChild<ImportPreviewDialog *>());
        EXPECT_EQ(liveBytes(), current);
        EXPECT_EQ(storedVersions().size(), 1);
        window.reset();
    }
}

TEST_F(EngineDatabaseActions, ExportWritesTheLiveBytesAndAsksBeforeReplacingAFile)
{
    // A quoted address with a comma, a bare LF and no line end at the close: writing the list out
    // again entry by entry with CR LF would not give these bytes back.
    const QByteArray live = "\"http://ffa1.example/a,b\"\nhttp://ffa2.example/";
    recordLive(live);
    const QString target = TestEnvironment::home() + QStringLiteral("/exported.txt");
    openWindow();

    files.chooseNext(target);
    button("exportButton")->click();
    EXPECT_EQ(files.shown().constLast().acceptMode, QFileDialog::AcceptSave);
    // The window asks itself, once, rather than the dialog as well.
    EXPECT_FALSE(files.shown().constLast().confirmsOverwrite);
    EXPECT_TRUE(messages.messages().isEmpty()) << "a new file needs no question";
    EXPECT_EQ(fileBytes(target), live);

    for (const bool replace : {false, true}) {
        SCOPED_TRACE(replace ? "replace" : "keep");
        // Both passes start from a file holding "mine", so the content afterwards tells whether it
        // was kept or replaced.
        TestEnvironment::writeFile(target, "mine");
        messages.answerNext(replace);
        files.chooseNext(target);
        button("exportButton")->click();
        ASSERT_FALSE(messages.messages().isEmpty());
        EXPECT_EQ(messages.messages().constLast().icon, QMessageBox::Question);
        EXPECT_TRUE(messages.texts().constLast().contains(QDir::toNativeSeparators(target)));
        EXPECT_EQ(fileBytes(target), replace ? live : QByteArray("mine"));
    }
}

TEST_F(EngineDatabaseActions, ExportRefusesTheDataFolderAndAFolderWithoutAsking)
{
    const QByteArray live = "http://ffa1.example/\r\n";
    recordLive(live);
    // A kept version's file is located by the SHA-256 of its bytes, so its path can be worked out
    // here without asking the store.
    const QString kept = locations.versionFile(Sha256Hex(live));
    QDir().mkpath(TestEnvironment::home() + QStringLiteral("/a folder"));
    openWindow();
    // The first two targets are existing files, for which an export elsewhere would ask about
    // replacing. Here the place itself is refused before that question arises. The third target is
    // refused for being a folder, not for where it lies.
    const struct {
        QString target;
        const char *reason;
    } cases[] = {
        {kept, "it is in Velocast's own data folder, where only Velocast writes"},
        {locations.liveFile, "it is in Velocast's own data folder, where only Velocast writes"},
        {TestEnvironment::home() + QStringLiteral("/a folder"), "it is a folder"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.target.toStdString());
        const qsizetype before = messages.messages().size();
        files.chooseNext(c.target);
        button("exportButton")->click();
        ASSERT_EQ(messages.messages().size(), before + 1) << "refused, not asked";
        EXPECT_EQ(messages.messages().constLast().icon, QMessageBox::Warning);
        EXPECT_TRUE(messages.texts().constLast().contains(QLatin1String(c.reason)))
            << messages.texts().constLast().toStdString();
    }
    // fileBytes gives "(missing)" for a file it cannot open, so these checks also show that both
    // files are still there.
    EXPECT_EQ(fileBytes(kept), live);
    EXPECT_EQ(fileBytes(locations.liveFile), live);
}
