#pragma once

#include "sandbox/SandboxServer.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

// What a test asks of the requests a sandbox server received: those of one kind, in the order
// they came, optionally only from the first'th request on (the requests of one step of a test).
namespace SandboxRequests {

using Request = SandboxServer::Request;

inline const std::string SubmissionServicePath = "/cgi-bin/submit/sitesubmitter.cgi";
inline const std::string IndexNowPath = "/indexnow";

template<typename Predicate>
std::vector<Request> matching(const SandboxServer &server, Predicate wanted, std::size_t first = 0)
{
    const std::vector<Request> all = server.requests();
    std::vector<Request> found;
    for (std::size_t i = first; i < all.size(); ++i) {
        if (wanted(all[i].path))
            found.push_back(all[i]);
    }
    return found;
}

// The posts to FFA pages: every path under /ffa/.
inline std::vector<Request> toFfaPages(const SandboxServer &server, std::size_t first = 0)
{
    return matching(
        server, [](const std::string &path) { return path.starts_with("/ffa/"); }, first);
}

inline std::vector<Request> toPath(const SandboxServer &server, const std::string &wanted, std::size_t first = 0)
{
    return matching(
        server, [&wanted](const std::string &path) { return path == wanted; }, first);
}

inline std::vector<Request> toSubmissionService(const SandboxServer &server, std::size_t first = 0)
{
    return toPath(server, SubmissionServicePath, first);
}

inline std::vector<Request> toIndexNow(const SandboxServer &server, std::size_t first = 0)
{
    return toPath(server, IndexNowPath, first);
}

inline std::vector<std::string> pathsOf(const std::vector<Request> &requests)
{
    std::vector<std::string> paths;
    std::transform(requests.begin(), requests.end(), std::back_inserter(paths),
                   [](const Request &request) { return request.path; });
    return paths;
}

} // namespace SandboxRequests
