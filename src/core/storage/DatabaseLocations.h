#pragma once

#include <QString>

// Where the engine database and its versions live: lot.vl, the one file a run reads; the
// folder of kept versions, each named after the SHA-256 of its bytes; and the history file
// that lists them. Tests and benchmarks put all three in a folder of their own.
struct DatabaseLocations {
    QString liveFile;
    QString versionsFolder;
    QString historyFile;

    // $XDG_DATA_HOME/velocast3/lot.vl, …/databases/ and …/history.sqlite.
    static DatabaseLocations standard();
    // folder/lot.vl, folder/databases/ and folder/history.sqlite.
    static DatabaseLocations inFolder(const QString &folder);

    // versionsFolder/<sha256>.vl.
    QString versionFile(const QString &sha256) const;
    // lot.vl.lock beside lot.vl: held by whoever changes lot.vl (see DatabaseWriteLock).
    QString lockFile() const;
    // Whether path, resolved through links, is one of these files or in one of their folders:
    // only the program writes there.
    bool holds(const QString &path) const;
};
