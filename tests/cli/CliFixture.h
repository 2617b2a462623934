#pragma once

#include "CliProcess.h"
#include "core/history/HistoryDatabase.h"
#include "core/history/RunHistory.h"
#include "core/settings/ProgramSettings.h"
#include "core/site/SiteDetails.h"
#include "sandbox/SandboxServer.h"
#include "support/SandboxEndpoints.h"
#include "support/SandboxRequests.h"
#include "support/SentDetails.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>

#include <initializer_list>
#include <vector>

// A sandbox server that is both the FFA pages and the submission service, a lot.vl of chosen
// pages of it, and what the server and the run history saw afterwards.
class CliFixture : public ::testing::Test
{
protected:
    static constexpr const char *EnginePath = "/cgi-bin/submit/sitesubmitter.cgi";

    CliFixture()
    {
        EXPECT_TRUE(server.start());
        TestEnvironment::writeFile(TestEnvironment::configHome() + "/velocast3/endpoints.conf",
                                   "SubmissionHost=127.0.0.1:" + QByteArray::number(server.port())
                                       + "\n"
                                         "VendorWebBase="
                                       + QByteArray::fromStdString(server.baseUrl()) + "\n");
        // A page that never answers must not hold a failing test for the default half minute.
        EXPECT_FALSE(ProgramSettings(TestEnvironment::locations())
                         .Save(QStringLiteral("inet"), QStringLiteral("timeout"), QStringLiteral("10")));
    }

    static std::string pagePath(int page) { return "/ffa/" + std::to_string(page) + "/links.cgi"; }
    QString pageAddress(int page) const { return SandboxEndpoints::url(server, pagePath(page)); }

    // An engine database of the chosen pages, one address a line as the vendor writes it.
    QByteArray pages(std::initializer_list<int> numbers) const
    {
        QByteArray text;
        for (int page : numbers)
            text += pageAddress(page).toUtf8() + "\r\n";
        return text;
    }

    void writeDatabase(std::initializer_list<int> numbers) const
    {
        TestEnvironment::writeFile(TestEnvironment::dataHome() + "/velocast3/lot.vl", pages(numbers));
    }

    // A file of the user's own, outside the program's folders.
    static QString ownFile(const QString &name, const QByteArray &bytes)
    {
        const QString path = TestEnvironment::home() + QLatin1Char('/') + name;
        TestEnvironment::writeFile(path, bytes);
        return path;
    }

    std::vector<SandboxServer::Request> ffaRequests() const { return SandboxRequests::toFfaPages(server); }

    std::vector<SandboxServer::Request> serviceRequests() const { return SandboxRequests::toSubmissionService(server); }

    std::vector<std::string> ffaPaths() const { return SandboxRequests::pathsOf(ffaRequests()); }

    // The five checked fields as options, in the order a person would type them.
    static QStringList detailOptions(const SiteDetails &details)
    {
        return {"--title",       details.title,       "--url",      details.url,     "--email", details.email,
                "--description", details.description, "--category", details.category};
    }

    static SiteDetails goodDetails()
    {
        return sentDetails("Tom & Jerry = fun", "http://mysite.test/?a=1&b=2", "me@mysite.test", "Entertainment",
                           "All about cartoons");
    }

    static RunHistory openHistory()
    {
        auto database = HistoryDatabase::open(TestEnvironment::locations().historyFile);
        EXPECT_TRUE(database.ok()) << database.error().toStdString();
        return RunHistory(database.value());
    }

    static std::optional<RunRecord> runRecord(qint64 runId)
    {
        const auto run = openHistory().run(runId);
        EXPECT_TRUE(run.ok()) << run.error().toStdString();
        return run.ok() ? run.value() : std::nullopt;
    }

    static QList<QJsonObject> jsonLines(const QByteArray &out)
    {
        QList<QJsonObject> objects;
        for (const QByteArray &line : out.split('\n')) {
            if (line.isEmpty())
                continue;
            QJsonParseError error{};
            const QJsonDocument document = QJsonDocument::fromJson(line, &error);
            EXPECT_EQ(error.error, QJsonParseError::NoError) << line.toStdString();
            EXPECT_TRUE(document.isObject()) << line.toStdString();
            objects.append(document.object());
        }
        return objects;
    }

    SandboxServer server;
};
