/*
 * Hands response bodies to XmlRpcAnswer::read() and checks the verdict, the message and whether
 * the answer was a fault. Helpers build the surrounding XML, so a row shows little more than the
 * part that matters. The rows go from plain acceptances and refusals to bodies that must fail:
 * incomplete, malformed, declaring a document type or too large. No network is involved.
 */
#include "core/announce/XmlRpcAnswer.h"

#include <gtest/gtest.h>

namespace {

// The XML declaration at the front is 21 bytes long. Callers that put a document type first cut it
// off with mid(21), so a change to the declaration must change that number too.
QByteArray members(const QByteArray &inside)
{
    return "<?xml version=\"1.0\"?><methodResponse><params><param><value><struct>" + inside
           + "</struct></value></param></params></methodResponse>";
}

// The value is inserted as raw markup: "<string>ok</string>" gives a typed value, "ok" a bare one,
// and special characters must come in already escaped.
QByteArray member(const QByteArray &name, const QByteArray &value)
{
    return "<member><name>" + name + "</name><value>" + value + "</value></member>";
}

// Ten entities of ten times the one before: 10^9 "lol"s once expanded.
QByteArray billionLaughs()
{
    QByteArray dtd = "<?xml version=\"1.0\"?><!DOCTYPE methodResponse [<!ENTITY lol0 \"lol\">";
    // Each of the nine rounds adds 77 bytes, 693 in all, so the body stays far below 64 KiB and
    // its size cannot be what gets it refused.
    for (int level = 1; level <= 9; ++level) {
        dtd += "<!ENTITY lol" + QByteArray::number(level) + " \"";
        for (int i = 0; i < 10; ++i)
            dtd += "&lol" + QByteArray::number(level - 1) + ";";
        dtd += "\">";
    }
    // The second XML declaration has to go, since XML allows one only at the very start. Left in,
    // it would make the body malformed, and the row would no longer test the document type alone.
    return dtd + "]>" + members(member("flerror", "<boolean>0</boolean>") + member("message", "&lol9;")).mid(21);
}

} // namespace

// A fault and a flerror of 1 are both Refused, and the fault flag tells them apart. In the
// oversized row the message alone fills MaximumBytes, so the tags around it push the body over the
// limit.
TEST(XmlRpcAnswerTest, JudgesEveryShapeOfAnswer)
{
    const struct {
        const char *what;
        QByteArray body;
        ServiceVerdict verdict;
        QString message;
        bool fault;
    } cases[] = {
        {"accepted, message as a string",
         members(member("flerror", "<boolean>0</boolean>") + member("message", "<string>Thanks &amp; bye</string>")),
         ServiceVerdict::Accepted, "Thanks & bye", false},
        {"accepted, message as a bare value, members in the other order",
         members(member("message", "Thanks") + member("flerror", "<boolean>0</boolean>")), ServiceVerdict::Accepted,
         "Thanks", false},
        {"refused by flerror",
         members(member("flerror", "<boolean>1</boolean>") + member("message", "<string>Not now</string>")),
         ServiceVerdict::Refused, "Not now", false},
        {"a member holding a struct of its own does not lend it its names",
         members(member("flerror", "<boolean>0</boolean>")
                 + member("extra", "<struct>" + member("flerror", "<boolean>1</boolean>") + "</struct>")
                 + member("message", "ok")),
         ServiceVerdict::Accepted, "ok", false},
        {"a fault",
         "<methodResponse><fault><value><struct>" + member("faultCode", "<int>-32601</int>")
             + member("faultString", "<string>Unknown method</string>") + "</struct></value></fault></methodResponse>",
         ServiceVerdict::Refused, "Unknown method", true},
        {"no message", members(member("flerror", "<boolean>0</boolean>")), ServiceVerdict::Failed,
         "The answer holds no flerror and message.", false},
        {"no flerror", members(member("message", "ok")), ServiceVerdict::Failed,
         "The answer holds no flerror and message.", false},
        {"not XML-RPC", "<html><body>Thanks</body></html>", ServiceVerdict::Failed,
         "The answer is not an XML-RPC response.", false},
        {"empty", "", ServiceVerdict::Failed, "The answer is not well-formed XML", false},
        {"a billion laughs", billionLaughs(), ServiceVerdict::Failed,
         "The answer declares a document type, which is refused.", false},
        {"an external entity",
         "<?xml version=\"1.0\"?><!DOCTYPE m [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>"
             + members(member("flerror", "0") + member("message", "&x;")).mid(21),
         ServiceVerdict::Failed, "The answer declares a document type, which is refused.", false},
        {"over the limit",
         members(member("flerror", "0") + member("message", QByteArray(XmlRpcAnswer::MaximumBytes, 'x'))),
         ServiceVerdict::Failed, "The answer is larger than 64 KiB.", false},
    };
    for (const auto &each : cases) {
        SCOPED_TRACE(each.what);
        const XmlRpcAnswer answer = XmlRpcAnswer::read(each.body);
        EXPECT_EQ(answer.verdict, each.verdict);
        // Compares the beginning only, because the message for malformed XML may go on with
        // details after the expected text.
        EXPECT_TRUE(answer.message.startsWith(each.message)) << answer.message.toStdString();
        EXPECT_EQ(answer.fault, each.fault);
    }
}
