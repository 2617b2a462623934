#pragma once

#include "CliFixture.h"
#include "core/indexnow/IndexNowSettings.h"
#include "support/SandboxRequests.h"
#include "support/TestEnvironment.h"

#include <string>
#include <vector>

// The sandbox as a site that publishes its key file and as the IndexNow service, with the key
// and the service stored in the test's settings as a user would keep them; nothing a test
// sends can leave the loopback address.
class CliIndexNowFixture : public CliFixture
{
protected:
    static constexpr const char *Key = "0123456789abcdef";

    CliIndexNowFixture()
    {
        EXPECT_TRUE(server.serveIndexNowKey(Key));
        IndexNowSettings settings;
        settings.key = QString::fromLatin1(Key);
        settings.endpoint = address("/indexnow");
        EXPECT_FALSE(settings.save(TestEnvironment::locations()));
    }

    QString address(const std::string &path) const { return SandboxEndpoints::url(server, path); }

    QStringList addresses(const std::string &prefix, int count) const
    {
        QStringList list;
        for (int i = 0; i < count; ++i)
            list.append(address(prefix + std::to_string(i)));
        return list;
    }

    std::vector<SandboxServer::Request> indexNowPosts() const { return SandboxRequests::toIndexNow(server); }

    // Every address the service received, in the order it received them.
    std::vector<std::string> announced() const
    {
        std::vector<std::string> urls;
        for (const auto &submission : server.indexNowSubmissions())
            urls.insert(urls.end(), submission.urls.begin(), submission.urls.end());
        return urls;
    }

    static std::vector<std::string> standard(const QStringList &list)
    {
        std::vector<std::string> result;
        for (const QString &text : list)
            result.push_back(text.toStdString());
        return result;
    }
};
