#pragma once

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

// The sandbox's update service: XML-RPC pings at POST /RPC2 and a few paths beside it that
// answer each way a real service may, so a ping can be tried without telling anyone.
//   /RPC2            takes weblogUpdates.extendedPing and weblogUpdates.ping: flerror 0
//   /RPC2/refusing   flerror 1 with a message
//   /RPC2/plain      a fault for extendedPing (unknown method), takes weblogUpdates.ping
//   /RPC2/broken     an answer that is not well-formed XML
//   /RPC2/bomb       an answer with a document type that declares entities a billion bytes
//                    long once expanded ("billion laughs")
// A call that is no methodCall, or names another method, gets a fault.
class SandboxPingService
{
public:
    static constexpr std::string_view Path = "/RPC2";

    struct Received {
        std::string path;
        std::string method;
        std::vector<std::string> parameters;
    };

    static bool handles(std::string_view path);
    // The answer's body (text/xml); the status is always 200, as XML-RPC wants.
    std::string handle(const std::string &path, const std::string &body);
    std::vector<Received> received() const;

private:
    mutable std::mutex m_mutex;
    std::vector<Received> m_received;
};
