#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The sandbox's WebSub hub and three feeds that name it.
//   POST /hub          204 for a well-formed publish (hub.mode=publish, hub.url a web address)
//   POST /hub/queued   202 for the same, as a hub that handles publishes later answers
//   POST /hub/refusing 400 whatever it gets; any hub answers 400 to a malformed publish
//   GET /feeds/atom.xml   an Atom feed with <link rel="hub" href="…/hub"/>
//   GET /feeds/rss.xml    an RSS feed with <atom:link rel="hub" href="…/hub/queued"/>
//   GET /feeds/linked.xml an RSS feed naming no hub; its answer's Link header names …/hub
class SandboxWebSub
{
public:
    struct Answer {
        int status = 200;
        std::string contentType;
        std::string body;
        // The Link header to send; empty for none.
        std::string link;
    };

    struct Received {
        std::string path;
        std::string mode;
        std::string url;
        int status = 0;
    };

    static bool isHub(std::string_view path);
    Answer publish(const std::string &path, std::string_view contentType, const std::string &body);
    // The feed at the path, naming hubs under base ("http://127.0.0.1:PORT"); nothing when the
    // path is no feed of the sandbox.
    static std::optional<Answer> feed(const std::string &path, const std::string &base);
    std::vector<Received> received() const;

private:
    mutable std::mutex m_mutex;
    std::vector<Received> m_received;
};
