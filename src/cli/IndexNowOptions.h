#pragma once

#include "core/indexnow/IndexNowSettings.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QString>

// The options with which the indexnow commands that use a key take the place of the stored
// [indexnow] settings for one call, so that a script needs no settings file at all.
namespace IndexNowOptions {

extern const QCommandLineOption Key;
extern const QCommandLineOption KeyLocation;

// The stored settings with the key and the key location replaced by their options when
// those are given.
IndexNowSettings settings(const QCommandLineParser &parser, const DataLocations &locations);

// What to tell when neither the option nor the settings give a key.
QString noKeyText();

} // namespace IndexNowOptions
