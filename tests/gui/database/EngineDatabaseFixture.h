#pragma once

#include "core/versions/DatabaseStore.h"
#include "gui/database/EngineDatabaseWindow.h"
#include "gui/database/PruneDialog.h"
#include "support/FileDialogDriver.h"
#include "support/MessageRecorder.h"
#include "support/RecordedRuns.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListView>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include <memory>
#include <optional>

// An engine database with its versions and a run history in a folder of the test's own, written
// through the same store and ledger the program writes with, and the Engine Database window
// over them.
class EngineDatabaseFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const QString folder = TestEnvironment::dataHome() + QStringLiteral("/engine");
        QDir(folder).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(folder));
        locations = DataLocations::inFolder(folder);
    }

    // What a download, an import or a prune leaves behind: lot.vl with these bytes, kept as a
    // version from that source. The version's id.
    qint64 recordLive(const QByteArray &bytes, VersionSource source = VersionSource::Download) const
    {
        auto store = DatabaseStore::open(locations);
        EXPECT_TRUE(store.ok()) << store.error().toStdString();
        if (!store)
            return 0;
        const auto change = store.value().replaceLive(bytes, source);
        EXPECT_TRUE(change.ok()) << change.error().toStdString();
        return change ? change.value().version.id : 0;
    }

    QList<DatabaseVersion> storedVersions() const
    {
        auto store = DatabaseStore::open(locations);
        if (!store)
            return {};
        auto versions = store.value().versions();
        return versions ? versions.value() : QList<DatabaseVersion>();
    }

    // One run of the history in which each page ended as given: an HTTP status, or an error.
    void recordRun(const QList<RecordedTry> &tries) const { recordCompletedRun(locations.historyFile, tries); }

    EngineDatabaseWindow *openWindow()
    {
        window = std::make_unique<EngineDatabaseWindow>(locations);
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        return window.get();
    }

    template<typename T> T *child(const char *name) const
    {
        T *found = window->findChild<T *>(QLatin1String(name));
        EXPECT_TRUE(found) << name;
        return found;
    }

    QTableView *versionsView() const { return child<QTableView>("versionsTable"); }
    QAbstractItemModel *versions() const { return versionsView()->model(); }
    QPushButton *button(const char *name) const { return child<QPushButton>(name); }

    static QString cell(const QAbstractItemModel *model, int row, int column, int role = Qt::DisplayRole)
    {
        return model->index(row, column).data(role).toString();
    }

    // What a list of the window or a dialog shows, top to bottom.
    static QStringList entriesOf(const QListView *view)
    {
        QStringList texts;
        for (int row = 0; row < view->model()->rowCount(); ++row)
            texts.append(view->model()->index(row, 0).data().toString());
        return texts;
    }

    void chooseVersion(qint64 versionId) const
    {
        window->selectVersion(versionId);
        ASSERT_EQ(window->selectedVersionId(), versionId);
    }

    template<typename Dialog> Dialog *openedDialog() const
    {
        Dialog *dialog = nullptr;
        EXPECT_TRUE(TestEnvironment::waitUntil([&] {
            dialog = window->findChild<Dialog *>();
            return dialog && dialog->isVisible();
        }));
        return dialog;
    }

    // Closed, whether or not it is deleted yet.
    static bool closed(const QPointer<QDialog> &dialog)
    {
        return TestEnvironment::waitUntil([&] { return !dialog || !dialog->isVisible(); });
    }

    template<typename T> static T *in(const QWidget *dialog, const char *name)
    {
        T *found = dialog->findChild<T *>(QLatin1String(name));
        EXPECT_TRUE(found) << name;
        return found;
    }

    static QStringList proposedColumn(const QWidget *dialog, int column)
    {
        const QAbstractItemModel *model = in<QTableView>(dialog, "proposedPages")->model();
        QStringList texts;
        for (int row = 0; row < model->rowCount(); ++row)
            texts.append(cell(model, row, column));
        return texts;
    }

    // Once the prune dialog shows the plan it asked for last.
    static bool planShown(const PruneDialog *dialog)
    {
        return TestEnvironment::waitUntil([dialog] { return !dialog->isPlanning(); });
    }

    // Once the comparison of the selected version with the one before it has come back.
    bool waitForComparison(std::chrono::milliseconds deadline = std::chrono::seconds(10)) const
    {
        const auto *state = child<QLabel>("comparisonState");
        return TestEnvironment::waitUntil(
            [state] { return !state->text().startsWith("Comparing") && !state->text().startsWith("Reading"); },
            deadline);
    }

    QByteArray liveBytes() const { return fileBytes(locations.liveFile); }

    static QByteArray fileBytes(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
    }

    // One address per line, CR LF, as the vendor's lists are written.
    static QByteArray listOf(const QStringList &entries)
    {
        QByteArray text;
        for (const QString &entry : entries)
            text += entry.toUtf8() + "\r\n";
        return text;
    }

    static QString page(int number) { return QStringLiteral("http://ffa%1.example/add.cgi").arg(number); }

    DataLocations locations;
    MessageRecorder messages;
    FileDialogDriver files;
    std::unique_ptr<EngineDatabaseWindow> window;
};
