/*
 * Fetches a site's key file and reports whether it holds the key. The key is settled first,
 * because both the comparison and the default file address need it; then the location, and only
 * then is the network used. Missing or unusable details end with the usage status, and a check
 * that ran but did not pass ends with the failure status.
 */
#include "cli/IndexNowCheckCommand.h"

#include "cli/Console.h"
#include "cli/ExitStatus.h"
#include "cli/IndexNowOptions.h"
#include "core/indexnow/IndexNowAddress.h"
#include "core/indexnow/IndexNowKey.h"
#include "core/indexnow/IndexNowKeyFileCheck.h"
#include "core/net/Inet.h"
#include "core/settings/TransferSettings.h"

namespace {

const QCommandLineOption SiteOption(QStringLiteral("site"), QStringLiteral("Check the key file /KEY.txt of this site."),
                                    QStringLiteral("URL"));

} // namespace

IndexNowCheckCommand::IndexNowCheckCommand()
    : Command(QStringLiteral("indexnow check"), QStringLiteral("Check that the key file holds the key."))
{
}

QStringList IndexNowCheckCommand::details() const
{
    return {QStringLiteral(
        "Fetches the key file and tells whether it holds the key, as the service will check it. The key file is the "
        "one --key-location names, else /KEY.txt on the site --site names, else the stored key location.")};
}

QStringList IndexNowCheckCommand::examples() const
{
    return {QStringLiteral("velocast-cli indexnow check --site https://www.example.com/")};
}

QList<QCommandLineOption> IndexNowCheckCommand::options() const
{
    return {IndexNowOptions::Key, IndexNowOptions::KeyLocation, SiteOption};
}

int IndexNowCheckCommand::execute(const QStringList &arguments, const DataLocations &locations)
{
    QCommandLineParser parser;
    if (const auto status = parse(parser, arguments))
        return *status;
    // Each of the two options names the file to fetch, so together they would leave it open which
    // one is meant.
    if (parser.isSet(IndexNowOptions::KeyLocation) && parser.isSet(SiteOption))
        return usageError(QStringLiteral("--key-location and --site cannot be used together"));

    const IndexNowSettings settings = IndexNowOptions::settings(parser, locations);
    if (settings.key.isEmpty()) {
        Console::error(IndexNowOptions::noKeyText());
        return ExitStatus::Usage;
    }
    // A site given on the command line says more about this call than a stored location.
    QString location = settings.keyLocation;
    // With --key-location ruled out above, the location replaced here can only be a stored one.
    if (parser.isSet(SiteOption)) {
        const IndexNowAddress site = IndexNowAddress::check(parser.value(SiteOption));
        if (!site.isUsable()) {
            Console::error(Console::lowerFirst(site.problem));
            return ExitStatus::Usage;
        }
        location = IndexNowKey::defaultLocation(site.url, settings.key);
    }
    if (location.isEmpty())
        return usageError(QStringLiteral("there is no key location to check: give --key-location URL or --site URL, "
                                         "or store a key location"));

    Inet inet;
    // The stored transfer settings have to be applied before run(), which fetches through this
    // object.
    TransferSettings::read(locations).applyTo(inet);
    const IndexNowKeyFileCheck check = IndexNowKeyFileCheck::run(inet, location, settings.key);
    // A refused location counts as wrong input, like an unusable site above, and not as a key file
    // that failed the check.
    if (check.verdict == IndexNowKeyFileCheck::Verdict::Refused) {
        Console::error(Console::lowerFirst(check.text(location)));
        return ExitStatus::Usage;
    }
    Console::out(check.text(location) + QLatin1Char('\n'));
    // The text is printed for a passed and a failed check alike; scripts tell them apart by the
    // exit status.
    return check.passed() ? ExitStatus::Success : ExitStatus::Failure;
}
