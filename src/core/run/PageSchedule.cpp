/*
 * Hands out page positions so that no host has two pages in flight. next() walks the list with a
 * cursor and parks pages whose host is busy; finished() frees the host and makes its first parked
 * page ready. The caller must report each page's end, or the pages parked behind it never come
 * out.
 */
#include "core/run/PageSchedule.h"

#include <QUrl>

PageSchedule::PageSchedule(const EngineList &pages)
    : m_pages(pages)
{
}

QString PageSchedule::hostOf(const QString &address)
{
    // Addresses without a host all share the empty name, so they too go one at a time.
    return QUrl(address).host().toLower();
}

std::optional<qsizetype> PageSchedule::next()
{
    while (true) {
        // A parked page whose host is free goes before new ones.
        const bool fromWaiting = !m_ready.empty() && m_ready.begin()->first < m_cursor;
        if (fromWaiting) {
            const QString host = m_ready.begin()->second;
            m_ready.erase(m_ready.begin());
            std::deque<qsizetype> &queue = m_waiting[host];
            const qsizetype position = queue.front();
            queue.pop_front();
            if (queue.empty())
                m_waiting.remove(host);
            --m_waitingCount;
            m_busyPages.insert(position, host);
            m_busyHosts.insert(host);
            return position;
        }
        if (m_cursor >= m_pages.size())
            return std::nullopt;
        const qsizetype position = m_cursor++;
        const QString host = hostOf(m_pages.at(position));
        if (m_busyHosts.contains(host)) {
            m_waiting[host].push_back(position);
            ++m_waitingCount;
            continue;
        }
        m_busyPages.insert(position, host);
        m_busyHosts.insert(host);
        return position;
    }
}

void PageSchedule::finished(qsizetype position)
{
    const auto page = m_busyPages.find(position);
    if (page == m_busyPages.end())
        return;
    const QString host = page.value();
    m_busyPages.erase(page);
    m_busyHosts.remove(host);
    // Emptied queues are removed in next(), so front() has a page here.
    if (const auto queue = m_waiting.constFind(host); queue != m_waiting.constEnd())
        m_ready.emplace(queue->front(), host);
}

bool PageSchedule::exhausted() const
{
    return m_cursor >= m_pages.size() && m_waitingCount == 0;
}
