/*
 * Checks a submission's JSON body field by field, then fetches the key file it names and compares
 * that text with the key. handle() fills a Received as it reads, passes it to verify() for the
 * host and key checks, and stores it with its answer, rejected ones included. received() and
 * html() read that same list. One mutex guards the list and the set of keys that have passed; it
 * is not held during the fetch, so a slow key file does not hold up the readers.
 */
#include "sandbox/SandboxIndexNow.h"

#include "sandbox/SandboxPages.h"

#include <httplib.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

#include <algorithm>
#include <cctype>

#include <arpa/inet.h>

namespace {

const std::size_t MaximumUrls = 10'000;
// The key file is fetched while the submitter waits for the answer.
const time_t FetchTimeoutSeconds = 2;

// Ignores case and looks only at the start, so "Application/JSON; charset=utf-8" matches
// "application/json". The size test comes first because std::equal reads prefix.size() characters
// of text.
bool startsWithText(std::string_view text, std::string_view prefix)
{
    return text.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
               // std::tolower is undefined for a negative char, hence the casts.
               return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
           });
}

// Leaves out the port and gives lower-case ASCII (punycode), so the result can be compared byte
// for byte with the submission's host.
std::string hostOf(const QUrl &url)
{
    return url.host(QUrl::FullyEncoded).toLower().toStdString();
}

bool isWebAddress(const QUrl &url)
{
    return url.isValid() && (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"))
           && !url.host().isEmpty() && url.userInfo().isEmpty();
}

bool isLoopback(const std::string &host)
{
    in_addr address{};
    return host == "localhost"
           || (inet_pton(AF_INET, host.c_str(), &address) == 1 && (ntohl(address.s_addr) >> 24) == 127);
}

// Removes one line end at most: "key\r\n" and "key\n" both become "key", but "key\n\n" keeps one
// "\n" and fails the comparison in verify().
std::string withoutTrailingLineEnd(std::string text)
{
    if (text.size() >= 2 && text.compare(text.size() - 2, 2, "\r\n") == 0)
        text.resize(text.size() - 2);
    else if (!text.empty() && text.back() == '\n')
        text.pop_back();
    return text;
}

SandboxIndexNow::Answer badRequest(std::string message)
{
    return {400, std::move(message)};
}

} // namespace

bool SandboxIndexNow::isValidKey(std::string_view key)
{
    return key.size() >= 8 && key.size() <= 128
           && std::all_of(key.begin(), key.end(), [](unsigned char c) { return std::isalnum(c) || c == '-'; });
}

SandboxIndexNow::Answer SandboxIndexNow::handle(std::string_view contentType, const std::string &body)
{
    Received submission;
    // The lambda lets each check return early while the code after it still records the
    // submission, with the fields read up to that point.
    const Answer answer = [&]() -> Answer {
        if (!startsWithText(contentType, "application/json"))
            return badRequest("The Content-Type must be application/json.");
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(body), &error);
        if (error.error != QJsonParseError::NoError || !document.isObject())
            return badRequest("The body is not a JSON object.");
        const QJsonObject object = document.object();
        if (!object.value(QStringLiteral("host")).isString() || !object.value(QStringLiteral("key")).isString()
            || !object.value(QStringLiteral("urlList")).isArray())
            return badRequest("host, key and urlList are required.");
        // hostOf() gives lower case without a port, so a host sent as "name:8080" matches no
        // address in verify().
        submission.host = object.value(QStringLiteral("host")).toString().toLower().toStdString();
        submission.key = object.value(QStringLiteral("key")).toString().toStdString();
        const QJsonValue location = object.value(QStringLiteral("keyLocation"));
        if (!location.isUndefined() && !location.isString())
            return badRequest("keyLocation must be a text.");
        // Without a keyLocation, the key file is expected at the root of the host.
        submission.keyLocation = location.isString() ? location.toString().toStdString()
                                                     : "https://" + submission.host + "/" + submission.key + ".txt";
        const QJsonArray urls = object.value(QStringLiteral("urlList")).toArray();
        // The default location above may have been built from an empty host or a malformed key;
        // this check ends the request before verify() uses it.
        if (submission.host.empty() || !isValidKey(submission.key))
            return badRequest("The host is empty or the key is not 8 to 128 letters, digits or \"-\".");
        if (urls.isEmpty() || std::size_t(urls.size()) > MaximumUrls)
            return badRequest("urlList must hold 1 to 10000 addresses.");
        for (const QJsonValue &url : urls) {
            if (!url.isString())
                return badRequest("urlList must hold texts.");
            submission.urls.push_back(url.toString().toStdString());
        }
        return verify(submission);
    }();
    submission.answer = answer;
    // Locked only now because verify() takes the same non-recursive mutex, and holding it across
    // that call would deadlock. Entries therefore stand in the order their answers were ready.
    std::lock_guard lock(m_mutex);
    m_received.push_back(std::move(submission));
    return answer;
}

SandboxIndexNow::Answer SandboxIndexNow::verify(Received &submission)
{
    // One address off the host rejects the whole submission, before any request goes out.
    for (const std::string &text : submission.urls) {
        const QUrl url(QString::fromStdString(text), QUrl::StrictMode);
        if (!isWebAddress(url) || hostOf(url) != submission.host)
            return {422, "Not an address on " + submission.host + ": " + text};
    }
    const QUrl location(QString::fromStdString(submission.keyLocation), QUrl::StrictMode);
    if (!isWebAddress(location) || hostOf(location) != submission.host)
        return {422, "The key location is not an address on " + submission.host + "."};
    // The only place a submission can send the sandbox: never beyond this computer.
    if (location.scheme() != QLatin1String("http") || !isLoopback(hostOf(location)))
        return {403, "The sandbox fetches key files only over http from 127.0.0.0/8 or localhost."};

    httplib::Client client(hostOf(location), location.port(80));
    client.set_connection_timeout(FetchTimeoutSeconds);
    client.set_read_timeout(FetchTimeoutSeconds);
    client.set_write_timeout(FetchTimeoutSeconds);
    const std::string path = location.path(QUrl::FullyEncoded).toStdString()
                             + (location.hasQuery() ? "?" + location.query(QUrl::FullyEncoded).toStdString() : "");
    // The client does not follow redirects by default, so a 302 fails the status test below
    // instead of leading to another address.
    const httplib::Result file = client.Get(path.empty() ? "/" : path);
    // A refused connection or a time-out leaves no response, so file must not be dereferenced
    // before this test.
    if (!file)
        return {403, "The key file could not be fetched: " + httplib::to_string(file.error()) + "."};
    if (file->status != 200)
        return {403, "The key file answered HTTP " + std::to_string(file->status) + "."};
    if (withoutTrailingLineEnd(file->body) != submission.key)
        return {403, "The key file holds a different text."};

    std::lock_guard lock(m_mutex);
    // insert() reports true only for a key not yet in the set, so of two simultaneous submissions
    // with a new key just one gets 202. The set holds keys without their hosts.
    if (m_passedKeys.insert(submission.key).second)
        return {202, "Accepted; the key was checked for the first time."};
    return {200, "Submitted."};
}

std::vector<SandboxIndexNow::Received> SandboxIndexNow::received() const
{
    std::lock_guard lock(m_mutex);
    return m_received;
}

std::string SandboxIndexNow::html() const
{
    // A long list shows its start; the count says how many there were.
    const std::size_t shownUrls = 20;
    std::string body = "<h2>IndexNow submissions</h2>\n";
    std::lock_guard lock(m_mutex);
    if (m_received.empty())
        return body + "<p>None yet.</p>\n";
    body += "<ol>\n";
    // Runs backwards to put the newest submission first. The entries are read in place, so the
    // lock has to last until the list is built.
    for (auto entry = m_received.rbegin(); entry != m_received.rend(); ++entry) {
        // With 25 addresses this becomes "25: ", the first 20 and an ellipsis; with none it is
        // just "0".
        std::string urls = std::to_string(entry->urls.size());
        for (std::size_t i = 0; i < entry->urls.size() && i < shownUrls; ++i)
            urls += (i == 0 ? ": " : " ") + entry->urls[i];
        if (entry->urls.size() > shownUrls)
            urls += " …";
        // "abcd1234" is shown as "abcd… (8 characters)". Keys of four characters or fewer do occur
        // here, since rejected submissions are stored too.
        const std::string key = entry->key.size() > 4 ? entry->key.substr(0, 4) + "… ("
                                                            + std::to_string(entry->key.size()) + " characters)"
                                                      : entry->key;
        body += SandboxPages::listItem({{"answer", std::to_string(entry->answer.status) + " " + entry->answer.message},
                                        {"host", entry->host},
                                        {"key", key},
                                        {"keyLocation", entry->keyLocation},
                                        {"urlList", urls}});
    }
    return body + "</ol>\n";
}
