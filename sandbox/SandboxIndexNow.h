#pragma once

#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

// The sandbox's IndexNow service at POST /indexnow. It answers as the real service does:
// 400 for a body it cannot read, 422 for an address off the host, 403 when the key file
// does not hold the key, 202 the first time a key passes and 200 after that. It fetches key
// files only over http from loopback, so a submission can never make it contact anyone else.
class SandboxIndexNow
{
public:
    struct Answer {
        int status = 200;
        std::string message;
    };

    // What the service received, oldest first, with how it answered.
    struct Received {
        std::string host;
        std::string key;
        std::string keyLocation;
        std::vector<std::string> urls;
        Answer answer;
    };

    static bool isValidKey(std::string_view key);

    Answer handle(std::string_view contentType, const std::string &body);
    std::vector<Received> received() const;
    // The section of the /submissions page, keys shown only by their first characters.
    std::string html() const;

private:
    Answer verify(Received &submission);

    mutable std::mutex m_mutex;
    std::set<std::string> m_passedKeys;
    std::vector<Received> m_received;
};
