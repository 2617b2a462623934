/*
 * Walks an answer's XML once and turns it into a verdict. Element names are stacked in a path, and
 * the path alone decides what a piece of text means, so a struct elsewhere in the document is
 * passed over. Texts gather in Members while the struct is open and are judged only after the
 * whole document has parsed. Size, document type, entity and root checks return early with a
 * failed answer.
 */
#include "core/announce/XmlRpcAnswer.h"

#include <QStringList>
#include <QXmlStreamReader>

namespace {

XmlRpcAnswer failed(const QString &reason)
{
    return {ServiceVerdict::Failed, reason, false};
}

// The members of the one struct an answer carries: the params' first value or the fault's.
struct Members {
    // Both flags are set where the struct opens, before any of its members is known.
    bool fault = false;
    bool found = false;
    QString flerror;
    bool hasFlerror = false;
    QString message;
    bool hasMessage = false;
    QString faultString;
    QString faultCode;
};

// The whole path has to match, element by element, so a struct nested inside another value does
// not count as the answer.
const QStringList ParamsStruct{QStringLiteral("methodResponse"), QStringLiteral("params"), QStringLiteral("param"),
                               QStringLiteral("value"), QStringLiteral("struct")};
const QStringList FaultStruct{QStringLiteral("methodResponse"), QStringLiteral("fault"), QStringLiteral("value"),
                              QStringLiteral("struct")};

bool isTrue(const QString &value)
{
    // Only 1 and true, in any case, mean true; 0, false, an empty text or any other word reads as
    // false.
    const QString text = value.trimmed();
    return text == QLatin1String("1") || text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
}

} // namespace

XmlRpcAnswer XmlRpcAnswer::read(const QByteArray &body)
{
    // Checked before parsing, so an oversized body costs no parse; exactly 65536 bytes still
    // passes.
    if (body.size() > MaximumBytes)
        return failed(QStringLiteral("The answer is larger than %1 KiB.").arg(MaximumBytes / 1024));
    QXmlStreamReader reader(body);
    QStringList path;
    // The path's length at the open struct, or -1 outside it: 5 for params, 4 for a fault. A
    // member then lies one level deeper, its name and value two, and a typed value's text three.
    qsizetype structDepth = -1;
    Members members;
    QString memberName;
    QString memberValue;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::DTD:
            // A document type may declare entities that expand a thousandfold each: no answer
            // needs one, so none is read past this point.
            return failed(QStringLiteral("The answer declares a document type, which is refused."));
        case QXmlStreamReader::EntityReference:
            return failed(QStringLiteral("The answer refers to an entity, which is refused."));
        case QXmlStreamReader::StartElement:
            path.append(reader.name().toString());
            if (path.size() == 1 && path.first() != QLatin1String("methodResponse"))
                return failed(QStringLiteral("The answer is not an XML-RPC response."));
            // Once found is set, a later struct is ignored, so the first one decides.
            if (!members.found && (path == ParamsStruct || path == FaultStruct)) {
                structDepth = path.size();
                members.found = true;
                members.fault = path == FaultStruct;
            }
            // A new member opens; without clearing, the previous member's name and value would run
            // into this one.
            if (structDepth > 0 && path.size() == structDepth + 1) {
                memberName.clear();
                memberValue.clear();
            }
            break;
        case QXmlStreamReader::Characters:
            // <member><name>…</name><value>…</value> or <value><string>…</string></value>.
            if (structDepth > 0 && path.size() == structDepth + 2 && path.last() == QLatin1String("name"))
                memberName += reader.text();
            else if (structDepth > 0 && path.size() >= structDepth + 2 && path.size() <= structDepth + 3
                     && path[structDepth + 1] == QLatin1String("value"))
                memberValue += reader.text();
            break;
        case QXmlStreamReader::EndElement:
            // The member is judged at its end tag, when both texts are complete, so name and value
            // may come in either order.
            if (structDepth > 0 && path.size() == structDepth + 1) {
                const QString name = memberName.trimmed();
                if (name == QLatin1String("flerror")) {
                    members.flerror = memberValue;
                    members.hasFlerror = true;
                } else if (name == QLatin1String("message")) {
                    members.message = memberValue.trimmed();
                    members.hasMessage = true;
                } else if (name == QLatin1String("faultString")) {
                    members.faultString = memberValue.trimmed();
                } else if (name == QLatin1String("faultCode")) {
                    members.faultCode = memberValue.trimmed();
                }
            }
            // The struct's own end tag: with the depth back at -1, text after it is no longer
            // collected.
            if (path.size() == structDepth)
                structDepth = -1;
            // Removed last, because the checks above need the path with the closing element still
            // on it.
            path.removeLast();
            break;
        default: break;
        }
    }
    // A parse error also ends the loop, so members read before a break are discarded here.
    if (reader.hasError())
        return failed(QStringLiteral("The answer is not well-formed XML: %1").arg(reader.errorString()));
    if (members.fault) {
        QString message = members.faultString;
        // A fault with code 4 and no words gives "Fault 4".
        if (message.isEmpty())
            message = QStringLiteral("Fault %1").arg(members.faultCode);
        return {ServiceVerdict::Refused, message, true};
    }
    // Presence is tracked apart from the text, so an empty message still counts as given.
    if (!members.found || !members.hasFlerror || !members.hasMessage)
        return failed(QStringLiteral("The answer holds no flerror and message."));
    return {isTrue(members.flerror) ? ServiceVerdict::Refused : ServiceVerdict::Accepted, members.message, false};
}
