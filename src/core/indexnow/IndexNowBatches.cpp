/*
 * Sorts checked addresses into per-host batches as they arrive. The map from host to batch index
 * finds the batch still being filled, and a full one is replaced by a new batch at the end of the
 * list.
 */
#include "core/indexnow/IndexNowBatches.h"

#include "core/indexnow/IndexNowKey.h"

IndexNowBatches::IndexNowBatches(QString key, QString keyLocation, qsizetype limit)
    : m_key(std::move(key))
    , m_keyLocation(std::move(keyLocation))
    , m_location(IndexNowAddress::check(m_keyLocation))
    , m_limit(limit)
{
}

Failure IndexNowBatches::add(const QString &address)
{
    const IndexNowAddress page = IndexNowAddress::check(address);
    if (!page.isUsable())
        return page.problem;
    const QString host = page.host();
    // Sending "/KEY.txt" on the page's host instead would announce with a key file the user
    // never named.
    if (!m_keyLocation.isEmpty() && host != m_location.host())
        return QStringLiteral("Key location: %1 is on %2, but %3 is on %4; the service takes a key file only on the "
                              "host of the addresses it is given.")
            .arg(m_location.text(), m_location.host(), page.text(), host);

    // An index is kept, not a pointer, because appending to the list may move its batches.
    auto open = m_openBatch.find(host);
    // With a limit of 10,000, a host's address number 10,001 opens its second batch.
    if (open == m_openBatch.end() || m_batches[*open].urlCount >= m_limit) {
        if (open != m_openBatch.end())
            m_batches[*open].urlLines.squeeze();
        IndexNowBatch batch;
        batch.host = host;
        // The default location takes its scheme and port from the address that opens the batch.
        batch.keyLocation = m_keyLocation.isEmpty() ? IndexNowKey::defaultLocation(page.url, m_key) : m_location.text();
        m_batches.append(batch);
        // Inserting under a known host replaces the index of its full batch.
        open = m_openBatch.insert(host, m_batches.size() - 1);
    }
    IndexNowBatch &batch = m_batches[*open];
    batch.urlLines += page.text().toUtf8() + '\n';
    ++batch.urlCount;
    ++m_addressCount;
    return std::nullopt;
}
