#include "core/indexnow/IndexNowAddress.h"

#include <QLocale>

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
    const auto refuse = [&](const QString &why) {
        // A refused address may be megabytes long; the sentence shows its beginning.
        const QString shown = address.size() > MaximumLength ? address.left(80) + QStringLiteral("…") : address;
        result.problem = QStringLiteral("\"%1\" is not a usable web address: %2.").arg(shown, why);
        return result;
    };
    const QString tooLong = QStringLiteral("it is longer than %1 characters")
                                .arg(QLocale(QLocale::English).toString(MaximumLength));
    if (address.isEmpty())
        return refuse(QStringLiteral("it is empty"));
    // Decided before parsing too, so that a huge line costs no parse; the fragment is not sent.
    const qsizetype fragmentStart = address.indexOf(QLatin1Char('#'));
    if ((fragmentStart < 0 ? address.size() : fragmentStart) > MaximumLength)
        return refuse(tooLong);
    // Strict parsing refuses spaces, stray percent signs and other text that a tolerant
    // parser would quietly turn into some other address.
    result.url = QUrl(address, QUrl::StrictMode);
    // Qt's error text goes on to repeat the address piece by piece; its first clause says it.
    if (!result.url.isValid())
        return refuse(result.url.errorString().section(QLatin1Char(';'), 0, 0));
    result.url.setFragment(QString());
    if (result.url.scheme() != QLatin1String("http") && result.url.scheme() != QLatin1String("https"))
        return refuse(QStringLiteral("only http and https addresses are accepted"));
    if (result.url.host().isEmpty())
        return refuse(QStringLiteral("it names no host"));
    if (result.url.port() == 0)
        return refuse(QStringLiteral("port 0 names no service"));
    if (!result.url.userInfo().isEmpty())
        return refuse(QStringLiteral("it holds a user name or password"));
    if (result.text().size() > MaximumLength)
        return refuse(tooLong);
    return result;
}
