#pragma once

#include "core/versions/DatabaseStore.h"

#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QStringList>

#include <gtest/gtest.h>

#include <optional>

// An engine database, its versions and a history in a folder of the test's own, and ways to
// look at them from outside the store.
class StoreFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const QString folder = TestEnvironment::dataHome() + QStringLiteral("/store");
        QDir(folder).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(folder));
        locations = DataLocations::inFolder(folder);
    }

    // The store as a new process would open it.
    std::optional<DatabaseStore> openStore() const
    {
        auto opened = DatabaseStore::open(locations);
        if (!opened) {
            ADD_FAILURE() << opened.error().toStdString();
            return std::nullopt;
        }
        return std::move(opened.value());
    }

    static QByteArray readFile(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
    }

    QByteArray liveBytes() const { return readFile(locations.liveFile); }
    void writeLive(const QByteArray &bytes) const { TestEnvironment::writeFile(locations.liveFile, bytes); }

    // A file of the test's own to import.
    QString writeOwnFile(const QString &name, const QByteArray &bytes) const
    {
        const QString path = TestEnvironment::home() + QLatin1Char('/') + name;
        TestEnvironment::writeFile(path, bytes);
        return path;
    }

    QStringList keptFiles() const { return QDir(locations.versionsFolder).entryList(QDir::Files, QDir::Name); }

    QList<DatabaseVersion> versions(DatabaseStore &store) const
    {
        auto listed = store.versions();
        if (!listed) {
            ADD_FAILURE() << listed.error().toStdString();
            return {};
        }
        return listed.value();
    }

    // One address per line, CR LF, as the vendor's lists are written.
    static QByteArray listOf(const QStringList &addresses)
    {
        QByteArray text;
        for (const QString &address : addresses)
            text += address.toUtf8() + "\r\n";
        return text;
    }

    static QString page(int number) { return QStringLiteral("http://ffa%1.example/add.cgi").arg(number); }

    DataLocations locations;
};
