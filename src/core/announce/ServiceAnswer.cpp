/*
 * Puts a verdict into words, as a single word or as a sentence with the endpoint and what was
 * said.
 */
#include "core/announce/ServiceAnswer.h"

QString ServiceAnswer::verdictText() const
{
    switch (verdict) {
    case ServiceVerdict::Accepted: return QStringLiteral("accepted");
    case ServiceVerdict::Refused: return QStringLiteral("refused");
    case ServiceVerdict::Failed: return QStringLiteral("failed");
    }
    return {};
}

QString ServiceAnswer::text() const
{
    const QString said = message.isEmpty() ? QString() : QStringLiteral(": %1").arg(message);
    switch (verdict) {
    case ServiceVerdict::Accepted: return QStringLiteral("%1 accepted%2").arg(endpoint, said);
    case ServiceVerdict::Refused: return QStringLiteral("%1 refused%2").arg(endpoint, said);
    case ServiceVerdict::Failed:
        // Without a usable transfer the reason is in transferError; an answer that came but could
        // not be used explains itself in message.
        return QStringLiteral("%1 failed: %2").arg(endpoint, transferError.isEmpty() ? message : transferError);
    }
    return {};
}
