#pragma once

#include <QString>

#include <optional>

// The IndexNow entries of settings.ini, section [indexnow]: the key, where its file lives,
// the service to send to and whether every "Submit!" also announces the site there.
struct IndexNowSettings {
    static constexpr const char *DefaultEndpoint = "https://api.indexnow.org/indexnow";

    QString key;
    // Empty: the default "/KEY.txt" on each submitted host.
    QString keyLocation;
    QString endpoint = QString::fromLatin1(DefaultEndpoint);
    bool onSubmit = false;

    // Read afresh each time, so that a change in the window applies to the next run. A
    // missing or empty endpoint reads as the default; onsubmit is on only for "1".
    static IndexNowSettings read();
    // Writes all four entries; an error text naming the file when the store cannot be written.
    [[nodiscard]] std::optional<QString> save() const;
};
