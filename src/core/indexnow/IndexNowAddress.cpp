#include "core/indexnow/IndexNowAddress.h"

QString IndexNowAddress::host() const
{
    return url.host(QUrl::FullyEncoded).toLower();
}

QString IndexNowAddress::text() const
{
    return url.toString(QUrl::FullyEncoded);
}

IndexNowAddress IndexNowAddress::check(const QString &address)
{
    IndexNowAddress result;
    // Strict parsing refuses spaces, stray percent signs and other text that a tolerant
    // parser would quietly turn into some other address.
    result.url = QUrl(address, QUrl::StrictMode);
    const auto refuse = [&](const QString &why) {
        result.problem = QStringLiteral("\"%1\" is not a usable web address: %2.").arg(address, why);
        return result;
    };
    if (address.isEmpty())
        return refuse(QStringLiteral("it is empty"));
    // Qt's error text goes on to repeat the address piece by piece; its first clause says it.
    if (!result.url.isValid())
        return refuse(result.url.errorString().section(QLatin1Char(';'), 0, 0));
    if (result.url.scheme() != QLatin1String("http") && result.url.scheme() != QLatin1String("https"))
        return refuse(QStringLiteral("only http and https addresses are accepted"));
    if (result.url.host().isEmpty())
        return refuse(QStringLiteral("it names no host"));
    if (!result.url.userInfo().isEmpty())
        return refuse(QStringLiteral("it holds a user name or password"));
    return result;
}
