#pragma once

#include "core/enginelist/EngineList.h"

#include <QHash>
#include <QSet>
#include <QString>

#include <deque>
#include <optional>
#include <set>
#include <utility>

// The order in which a run with several connections starts its pages: always the first page
// not yet started whose host has no request out, so that no site gets two posts at once and
// the list is otherwise followed as written. Each page is looked at once, when the schedule
// first reaches it, and pages held back for a busy host wait in a queue of that host's own,
// so a list of a million pages on one host costs no more than a pass over it.
class PageSchedule
{
public:
    explicit PageSchedule(const EngineList &pages);

    // The position (0-based) of the page to start now, its host then counting as busy; nothing
    // when every page left waits for a busy host, or no page is left.
    std::optional<qsizetype> next();
    // The page's request has ended: its host may take the next of its pages.
    void finished(qsizetype position);
    // Every page has been handed out.
    bool exhausted() const;

    // What counts as one host: the address's host name, in lower case; the empty text for an
    // address that names none (the transfer refuses those at once).
    static QString hostOf(const QString &address);

private:
    const EngineList &m_pages;
    // The first page no call of next() has looked at yet.
    qsizetype m_cursor = 0;
    // Host of each page handed out and not yet finished.
    QHash<qsizetype, QString> m_busyPages;
    QSet<QString> m_busyHosts;
    // Pages passed over because their host was busy, per host, in list order.
    QHash<QString, std::deque<qsizetype>> m_waiting;
    // Hosts that are free and have waiting pages, by the position of their first one.
    std::set<std::pair<qsizetype, QString>> m_ready;
    qsizetype m_waitingCount = 0;
};
