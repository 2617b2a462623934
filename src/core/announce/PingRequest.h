#pragma once

#include "core/base/Failure.h"

#include <QString>
#include <QStringList>

// What an update service is told: the site's name and address, and when known the page that
// changed and the site's feed.
struct PingRequest {
    QString name;
    QString url;
    // Empty: the site's address stands for it.
    QString changedPage;
    // Empty: the extended call goes without it.
    QString feed;

    // weblogUpdates.extendedPing(name, url, changed page, feed).
    QStringList extendedParameters() const;
    // weblogUpdates.ping(name, url), for services that know only the first call.
    QStringList plainParameters() const;
    // Why the request cannot be sent; nothing when it can.
    Failure problem() const;
};
