/*
 * Lays the key options of one call over the stored settings; the result is only returned, nothing
 * is saved back.
 */
#include "cli/IndexNowOptions.h"

namespace IndexNowOptions {

const QCommandLineOption Key(QStringLiteral("key"), QStringLiteral("Use this key instead of the stored one."),
                             QStringLiteral("KEY"));
const QCommandLineOption KeyLocation(QStringLiteral("key-location"),
                                     QStringLiteral("Use this key file address instead of the stored one."),
                                     QStringLiteral("URL"));

IndexNowSettings settings(const QCommandLineParser &parser, const DataLocations &locations)
{
    IndexNowSettings settings = IndexNowSettings::read(locations);
    // What counts is that the option was given, not its value: an empty --key= replaces a stored
    // key with nothing, and the commands then end with noKeyText().
    if (parser.isSet(Key))
        settings.key = parser.value(Key);
    if (parser.isSet(KeyLocation))
        settings.keyLocation = parser.value(KeyLocation);
    return settings;
}

QString noKeyText()
{
    return QStringLiteral("there is no IndexNow key: give --key KEY, or make one and store it with "
                          "\"velocast-cli indexnow key --save\"");
}

} // namespace IndexNowOptions
