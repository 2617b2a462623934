/*
 * Answers weblog pings sent as XML-RPC, where the last part of the path chooses the behaviour:
 * thanks, a refusal, a fault or an irregular document. handle() lets parse() reduce the body to a
 * method and its string parameters, records that call, and then picks the reply. Calls are stored
 * before they are judged, so received() lists unusable ones too; a mutex guards that list.
 * handle() needs a path that handles() accepts, because it cuts the variant off by length.
 */
#include "sandbox/SandboxPingService.h"

#include <QByteArray>
#include <QXmlStreamReader>

namespace {

// Quotes stay as they are, which is enough for text placed between tags and not in attributes.
std::string escaped(std::string_view text)
{
    std::string out;
    for (const char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        default: out += c;
        }
    }
    return out;
}

std::string response(bool flerror, std::string_view message)
{
    return "<?xml version=\"1.0\"?>\n<methodResponse><params><param><value><struct>"
           "<member><name>flerror</name><value><boolean>"
           + std::string(flerror ? "1" : "0")
           + "</boolean></value></member>"
             "<member><name>message</name><value>"
           + escaped(message) + "</value></member></struct></value></param></params></methodResponse>\n";
}

std::string fault(int code, std::string_view text)
{
    return "<?xml version=\"1.0\"?>\n<methodResponse><fault><value><struct>"
           "<member><name>faultCode</name><value><int>"
           + std::to_string(code)
           + "</int></value></member>"
             "<member><name>faultString</name><value><string>"
           + escaped(text) + "</string></value></member></struct></value></fault></methodResponse>\n";
}

std::string billionLaughs()
{
    std::string dtd = "<?xml version=\"1.0\"?>\n<!DOCTYPE methodResponse [\n <!ENTITY lol \"lol\">\n";
    std::string previous = "lol";
    // Each level defines an entity as ten references to the one before: lol1 names lol ten times,
    // lol2 names lol1 ten times, and so on up to lol9.
    for (int level = 1; level <= 9; ++level) {
        const std::string name = "lol" + std::to_string(level);
        dtd += " <!ENTITY " + name + " \"";
        for (int i = 0; i < 10; ++i)
            dtd += "&" + previous + ";";
        dtd += "\">\n";
        previous = name;
    }
    // response() begins with its own XML declaration, which XML allows only at the very start of a
    // document, so its 22 characters are cut off here.
    return dtd + "]>\n" + response(false, "&" + previous + ";").substr(std::string("<?xml version=\"1.0\"?>\n").size());
}

// The method and the string parameters of a methodCall; no method when it is none.
SandboxPingService::Received parse(const std::string &path, const std::string &body)
{
    SandboxPingService::Received call{path, {}, {}};
    QXmlStreamReader reader(QByteArray::fromStdString(body));
    QString element;
    // atEnd() also turns true after a parse error, so malformed input ends the loop as well.
    while (!reader.atEnd()) {
        const auto token = reader.readNext();
        // A body with a document type counts as no call at all, and handle() then answers it as an
        // unknown method.
        if (token == QXmlStreamReader::DTD)
            return {path, {}, {}};
        if (token == QXmlStreamReader::StartElement) {
            element = reader.name().toString();
            // Each param opens an empty slot, so one holding an int, or text without a string
            // element, keeps its position as an empty parameter.
            if (element == QLatin1String("param"))
                call.parameters.emplace_back();
        } else if (token == QXmlStreamReader::Characters && element == QLatin1String("methodName")) {
            call.method += reader.text().toString().trimmed().toStdString();
        } else if (token == QXmlStreamReader::Characters && element == QLatin1String("string")
                   && !call.parameters.empty()) {
            // Appended because the reader may deliver one text in several pieces.
            call.parameters.back() += reader.text().toString().toStdString();
        } else if (token == QXmlStreamReader::EndElement) {
            // Without this, white space after a closing tag would be added to the text just read.
            element.clear();
        }
    }
    // A body that breaks off halfway may already have yielded a method; that partial call is
    // dropped.
    if (reader.hasError())
        return {path, {}, {}};
    return call;
}

} // namespace

bool SandboxPingService::handles(std::string_view path)
{
    // The slash must follow directly: Path plus "/plain" is accepted, Path plus "plain" is not.
    return path == Path || (path.size() > Path.size() && path.substr(0, Path.size() + 1) == std::string(Path) + "/");
}

std::string SandboxPingService::handle(const std::string &path, const std::string &body)
{
    const Received call = parse(path, body);
    {
        std::lock_guard lock(m_mutex);
        m_received.push_back(call);
    }
    const bool extended = call.method == "weblogUpdates.extendedPing";
    const bool plain = call.method == "weblogUpdates.ping";
    if (!extended && !plain)
        return fault(-32601, "Unknown method: " + call.method);
    // The size test has to come first, as it protects the two index accesses. Parameters after the
    // second are ignored.
    if (call.parameters.size() < 2 || call.parameters[0].empty() || call.parameters[1].empty())
        return fault(-32602, "A ping needs the site's name and address.");
    // The extra 1 skips the slash. Path alone and Path plus "/" both give an empty variant.
    const std::string variant = path.size() > Path.size() ? path.substr(Path.size() + 1) : std::string();
    if (variant == "refusing")
        return response(true, "This site is not listed here.");
    // A plain ping on this path goes on to the thanks at the end; only the extended one gets the
    // fault.
    if (variant == "plain" && extended)
        return fault(-32601, "Unknown method: weblogUpdates.extendedPing");
    // Several elements are left unclosed, so an XML parser reports an error instead of a result.
    if (variant == "broken")
        return "<?xml version=\"1.0\"?>\n<methodResponse><params><param><value><struct><member>"
               "<name>flerror</name></value></methodResponse>\n";
    if (variant == "bomb")
        return billionLaughs();
    // Also reached by any variant not named above.
    return response(false, "Thanks for the ping.");
}

std::vector<SandboxPingService::Received> SandboxPingService::received() const
{
    std::lock_guard lock(m_mutex);
    return m_received;
}
