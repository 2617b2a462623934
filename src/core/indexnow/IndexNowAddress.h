#pragma once

#include <QString>
#include <QUrl>

// A web address that takes part in an IndexNow submission: a page, the key file or the
// service itself. Addresses come from the user, files and sitemaps, so each is checked
// before it can shape a request.
struct IndexNowAddress {
    // The service, like most software on the web, takes no longer address.
    static constexpr qsizetype MaximumLength = 2048;

    // The parsed address, without a fragment; meaningful only when problem is empty.
    QUrl url;
    // Why the address cannot be used, as a sentence for the user; empty when it can.
    QString problem;

    bool isUsable() const { return problem.isEmpty(); }
    // The host the way it is compared and sent: lower case, international names in ASCII.
    QString host() const;
    // The address the way it is sent.
    QString text() const;

    // Accepts http and https addresses with a host, a port other than 0, without a user name
    // or password and at most MaximumLength characters as sent; "https://example.com@evil.test/"
    // names evil.test, so nothing like it passes. A fragment ("#top") only ever means a place
    // within the page the browser shows: it is left out, as a browser leaves it out of its
    // requests.
    static IndexNowAddress check(const QString &address);
};
