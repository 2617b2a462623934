/*
 * Plays a WebSub hub and serves three feeds that name it. publish() checks a form post, chooses
 * the status by path and keeps every attempt, accepted or not, for received(). feed() uses no
 * stored state and builds its text from the base address it is given. The feeds announce their hub
 * in the Atom text, in the RSS text or only in a Link header, so each way of finding it can be
 * tried.
 */
#include "sandbox/SandboxWebSub.h"

#include <QString>
#include <QUrl>
#include <QUrlQuery>

namespace {

const std::string HubPath = "/hub";

bool startsWithText(std::string_view text, std::string_view prefix)
{
    return text.size() >= prefix.size() && text.substr(0, prefix.size()) == prefix;
}

std::string item(const std::string &base)
{
    return "<item><title>Hello</title><link>" + base + "/hello.html</link></item>";
}

} // namespace

bool SandboxWebSub::isHub(std::string_view path)
{
    return path == HubPath || startsWithText(path, HubPath + "/");
}

SandboxWebSub::Answer SandboxWebSub::publish(const std::string &path, std::string_view contentType,
                                             const std::string &body)
{
    // QUrlQuery leaves a plus sign as it is, though forms use it for a space. It is replaced
    // before decoding, so a real plus, sent as %2B, survives.
    const QUrlQuery form(QString::fromStdString(body).replace(QLatin1Char('+'), QLatin1Char(' ')));
    // A missing field becomes an empty string and fails the check below. The status 0 holds the
    // place until the answer is known.
    Received publish{path, form.queryItemValue(QStringLiteral("hub.mode"), QUrl::FullyDecoded).toStdString(),
                     form.queryItemValue(QStringLiteral("hub.url"), QUrl::FullyDecoded).toStdString(), 0};
    const QUrl feed(QString::fromStdString(publish.url));
    // Only the start of the content type is compared, so a charset may follow. A relative address
    // such as "/feeds/atom.xml" fails for want of a scheme.
    const bool wellFormed = startsWithText(contentType, "application/x-www-form-urlencoded")
                            && publish.mode == "publish" && feed.isValid()
                            && (feed.scheme() == QLatin1String("http") || feed.scheme() == QLatin1String("https"))
                            && !feed.host().isEmpty();
    Answer answer;
    answer.contentType = "text/plain; charset=utf-8";
    if (!wellFormed) {
        answer = {400, answer.contentType, "A publish needs hub.mode=publish and hub.url, form-encoded.\n", {}};
    } else if (path == HubPath + "/refusing") {
        answer = {400, answer.contentType, "This hub does not serve that feed.\n", {}};
    } else if (path == HubPath + "/queued") {
        answer = {202, answer.contentType, "Publish queued.\n", {}};
    } else {
        // Every other hub path accepts with 204, a status that carries no body.
        answer = {204, answer.contentType, {}, {}};
    }
    publish.status = answer.status;
    std::lock_guard lock(m_mutex);
    m_received.push_back(std::move(publish));
    return answer;
}

std::optional<SandboxWebSub::Answer> SandboxWebSub::feed(const std::string &path, const std::string &base)
{
    if (path == "/feeds/atom.xml")
        return Answer{200,
                      "application/atom+xml",
                      "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                      "<feed xmlns=\"http://www.w3.org/2005/Atom\"><title>Sandbox</title>"
                      "<link rel=\"self\" href=\""
                          + base + path + "\"/><link rel=\"hub\" href=\"" + base + HubPath
                          + "\"/><entry><title>Hello</title><link href=\"" + base + "/hello.html\"/></entry></feed>\n",
                      {}};
    // This feed names "/hub/queued", so a client that follows it gets 202, while the Atom feed
    // leads to 204.
    if (path == "/feeds/rss.xml")
        return Answer{200,
                      "application/rss+xml",
                      "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                      "<rss version=\"2.0\" xmlns:atom=\"http://www.w3.org/2005/Atom\"><channel><title>Sandbox</title>"
                      "<link>"
                          + base + "/</link><atom:link rel=\"hub\" href=\"" + base + HubPath
                          + "/queued\"/><atom:link rel=\"self\" href=\"" + base + path + "\"/>" + item(base)
                          + "</channel></rss>\n",
                      {}};
    if (path == "/feeds/linked.xml")
        return Answer{200, "application/rss+xml",
                      "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<rss version=\"2.0\"><channel><title>Sandbox</title>"
                      "<link>"
                          + base + "/</link>" + item(base) + "</channel></rss>\n",
                      "<" + base + HubPath + ">; rel=\"hub\", <" + base + path + ">; rel=\"self\""};
    // No value tells the caller to try its other pages.
    return std::nullopt;
}

std::vector<SandboxWebSub::Received> SandboxWebSub::received() const
{
    std::lock_guard lock(m_mutex);
    return m_received;
}
