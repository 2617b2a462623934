/*
 * Judges a key file in steps that go from cheap to costly: the key's form, the location's form,
 * the fetch, then the comparison. The first step that fails sets the verdict.
 */
#include "core/indexnow/IndexNowKeyFileCheck.h"

#include "core/indexnow/IndexNowAddress.h"
#include "core/indexnow/IndexNowKey.h"
#include "core/net/FetchFailure.h"
#include "core/net/Inet.h"

namespace {

QByteArray withoutTrailingLineEnd(QByteArray text)
{
    // CR LF is tested first, since it also ends in a line feed and would otherwise leave its CR
    // behind. Only one line end goes: "KEY\n\n" still differs from the key.
    if (text.endsWith("\r\n"))
        text.chop(2);
    else if (text.endsWith('\n'))
        text.chop(1);
    return text;
}

} // namespace

QString IndexNowKeyFileCheck::text(const QString &keyLocation) const
{
    switch (verdict) {
    case Verdict::ServesKey: return QStringLiteral("%1 holds the key.").arg(keyLocation);
    case Verdict::ServesOtherText: return QStringLiteral("%1 holds some other text, not this key.").arg(keyLocation);
    case Verdict::NotFetched: return QStringLiteral("%1 could not be fetched: %2.").arg(keyLocation, reason);
    case Verdict::Refused: break;
    }
    // A refusal's reason is already a whole sentence, unlike that of a failed fetch.
    return reason;
}

IndexNowKeyFileCheck IndexNowKeyFileCheck::run(Inet &inet, const QString &keyLocation, const QString &key)
{
    if (!IndexNowKey::isValid(key))
        return {Verdict::Refused, QStringLiteral("The key must be 8 to 128 letters, digits or \"-\".")};
    const IndexNowAddress location = IndexNowAddress::check(keyLocation);
    if (!location.isUsable())
        return {Verdict::Refused, location.problem};
    const std::optional<QByteArray> body = inet.OpenURL(location.text());
    if (!body)
        return {Verdict::NotFetched, FetchFailure(inet)};
    // A valid key is plain ASCII, so the bytes must match exactly, case included.
    if (withoutTrailingLineEnd(*body) != key.toUtf8())
        return {Verdict::ServesOtherText, {}};
    return {Verdict::ServesKey, {}};
}
