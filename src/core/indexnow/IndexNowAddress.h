#pragma once

#include <QString>
#include <QUrl>

// A web address that takes part in an IndexNow submission: a page, the key file or the
// service itself. Addresses come from the user, files and sitemaps, so each is checked
// before it can shape a request.
struct IndexNowAddress {
    // The parsed address; meaningful only when problem is empty.
    QUrl url;
    // Why the address cannot be used, as a sentence for the user; empty when it can.
    QString problem;

    bool isUsable() const { return problem.isEmpty(); }
    // The host the way it is compared and sent: lower case, international names in ASCII.
    QString host() const;
    // The address the way it is sent.
    QString text() const;

    // Accepts http and https addresses with a host and without a user name or password;
    // "https://example.com@evil.test/" names evil.test, so nothing like it passes.
    static IndexNowAddress check(const QString &address);
};
