#include "cli/IndexNowOptions.h"

namespace IndexNowOptions {

const QCommandLineOption Key(QStringLiteral("key"), QStringLiteral("The IndexNow key."), QStringLiteral("KEY"));
const QCommandLineOption KeyLocation(QStringLiteral("key-location"), QStringLiteral("Where the key file lives."),
                                     QStringLiteral("URL"));

IndexNowSettings settings(const QCommandLineParser &parser, const DataLocations &locations)
{
    IndexNowSettings settings = IndexNowSettings::read(locations);
    if (parser.isSet(Key))
        settings.key = parser.value(Key);
    if (parser.isSet(KeyLocation))
        settings.keyLocation = parser.value(KeyLocation);
    return settings;
}

QString noKeyText()
{
    return QStringLiteral("There is no IndexNow key: give --key KEY, or make one and store it with "
                          "\"velocast-cli indexnow key --save\".\n");
}

} // namespace IndexNowOptions
