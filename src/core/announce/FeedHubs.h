#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QUrl>

// Where a feed says its WebSub hubs are: <link rel="hub" href="…"/> in an Atom feed,
// <atom:link rel="hub" href="…"/> in an RSS feed, and Link: <…>; rel="hub" headers of the
// answer that brought it. Addresses are resolved against the feed's own and kept only when
// they are web addresses, each once, in the order found.
namespace FeedHubs {

// The hubs the feed document names; the reason in error when it is no readable XML. A
// document type declaration ends the reading: no feed needs one.
struct Found {
    QStringList hubs;
    QString error;
};
Found inFeed(const QByteArray &body, const QUrl &feed);
QStringList inLinkHeaders(const QStringList &headers, const QUrl &feed);

} // namespace FeedHubs
