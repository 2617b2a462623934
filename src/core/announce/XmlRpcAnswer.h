#pragma once

#include "core/announce/ServiceAnswer.h"

#include <QByteArray>
#include <QString>

// What an update service's XML-RPC answer says. flerror false with a message: accepted;
// flerror true, or a fault: refused, with the service's words; anything else: failed, with a
// short reason. The reader never follows a document type declaration: an answer that carries
// one is refused where it appears, before any entity it declares could be expanded.
struct XmlRpcAnswer {
    // Answers are a few hundred bytes; a longer one is not read.
    static constexpr qsizetype MaximumBytes = 64 * 1024;

    ServiceVerdict verdict = ServiceVerdict::Failed;
    // The service's message or fault string; for a failed answer, why.
    QString message;
    // The answer was an XML-RPC fault: a service that does not know extendedPing says so.
    bool fault = false;

    static XmlRpcAnswer read(const QByteArray &body);
};
