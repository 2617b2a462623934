#pragma once

#include <QDateTime>
#include <QString>

// "Only new and changed pages": a page is announced again only when no service has taken it
// yet, or when its sitemap says it changed after the last time one did.
namespace ChangedPages {

// The sitemap's <lastmod> (a W3C date: "2026-05-01", "2026-05-01T09:30:00+02:00" ...) as a
// time; invalid when the text is empty or no such date. A date alone means its first moment
// in UTC.
QDateTime lastModified(const QString &text);

// Whether a page is to be sent, given its sitemap's lastmod text (empty: none) and when a
// service last accepted it (invalid: never).
bool isDue(const QString &lastModifiedText, const QDateTime &lastAccepted);
// The same with the lastmod already read (invalid: none or no date).
bool isDue(const QDateTime &lastModified, const QDateTime &lastAccepted);

} // namespace ChangedPages
