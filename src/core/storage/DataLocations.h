#pragma once

#include <QString>
#include <QStringList>

// Every file the program keeps, in one value that each front end makes once at its start and
// hands to everything below it; nothing in the core asks the system where the user's folders
// are. Tests and benchmarks put all of it in a folder of their own.
struct DataLocations {
    // settings.ini: the time-out, the proxy and the IndexNow entries.
    QString settingsFile;
    // Where an endpoints.conf may point the program at other servers, the user's own first;
    // the first one that exists is read.
    QStringList endpointsFiles;
    // lot.vl, the one file a run reads.
    QString liveFile;
    // The kept versions of lot.vl, each named after the SHA-256 of its bytes.
    QString versionsFolder;
    // history.sqlite: the runs and the versions of the engine database.
    QString historyFile;
    // update-services.txt beside settings.ini: the update services to ping, one a line.
    QString updateServicesFile;

    // For the user whose configuration folders (their own first) and data folder are given:
    // CONFIG/velocast3/settings.ini and update-services.txt, each CONFIG/velocast3/endpoints.conf, and lot.vl,
    // databases/ and history.sqlite in DATA/velocast3, which is made when missing.
    static DataLocations forUser(const QStringList &configFolders, const QString &dataFolder);
    // folder/settings.ini, folder/endpoints.conf, folder/lot.vl, folder/databases/,
    // folder/history.sqlite and folder/update-services.txt.
    static DataLocations inFolder(const QString &folder);

    // The folder of lot.vl, where the file dialogs start.
    QString dataFolder() const;
    // versionsFolder/<sha256>.vl.
    QString versionFile(const QString &sha256) const;
    // lot.vl.lock beside lot.vl: held by whoever changes lot.vl (see DatabaseWriteLock).
    QString lockFile() const;
    // Whether path, resolved through links, is one of the data files or in one of their
    // folders: only the program writes there.
    bool holds(const QString &path) const;
};
