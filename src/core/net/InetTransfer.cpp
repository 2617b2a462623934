#include "core/net/InetTransfer.h"

#include "core/base/ApplicationInfo.h"
#include "core/net/Inet.h"

#include <sys/socket.h>

#include <algorithm>

namespace {

const char *const WebProtocols = "http,https";

} // namespace

InetTransfer::InetTransfer(Request request, StateSink reportState)
    : m_request(std::move(request))
    , m_reportState(std::move(reportState))
{
}

InetTransfer::~InetTransfer()
{
    if (m_handle)
        curl_easy_cleanup(m_handle);
    curl_slist_free_all(m_headers);
}

CURL *InetTransfer::handle() const
{
    return m_handle;
}

int InetTransfer::state() const
{
    return m_state;
}

void InetTransfer::advance(int state)
{
    while (m_state < state)
        m_reportState(++m_state);
}

CURLcode InetTransfer::setUp()
{
    m_handle = curl_easy_init();
    if (!m_handle)
        return CURLE_FAILED_INIT;

    // "Expect:" switches off curl's wait for "100 Continue" before larger bodies.
    for (const QByteArray &line : m_request.headerLines + QList<QByteArray>{QByteArrayLiteral("Expect:")}) {
        curl_slist *extended = curl_slist_append(m_headers, line.constData());
        if (!extended)
            return CURLE_OUT_OF_MEMORY;
        m_headers = extended;
    }
    const QByteArray userAgent = ApplicationInfo::userAgent().toUtf8();

    CURLcode result = CURLE_OK;
    auto set = [&](CURLoption option, auto value) {
        if (result == CURLE_OK)
            result = curl_easy_setopt(m_handle, option, value);
    };
    set(CURLOPT_URL, m_request.url.constData());
    // An address read from a downloaded file must never reach a local file or another
    // protocol, neither directly nor through a redirect.
    set(CURLOPT_PROTOCOLS_STR, WebProtocols);
    set(CURLOPT_REDIR_PROTOCOLS_STR, WebProtocols);
    set(CURLOPT_SSL_VERIFYPEER, 1L);
    set(CURLOPT_SSL_VERIFYHOST, 2L);
    // The empty proxy text switches off the environment's proxies too: the stored setting
    // is the only one the program follows.
    set(CURLOPT_PROXY, m_request.proxy.constData());
    set(CURLOPT_NOPROXY, "");
    if (m_request.timeoutMilliseconds > 0) {
        set(CURLOPT_TIMEOUT_MS, long(m_request.timeoutMilliseconds));
    } else {
        // No limit for a page that keeps sending, however slowly; but a page that takes the
        // connection and then says nothing would hold a run on it for good. Less than a byte
        // a second over the whole idle span counts as nothing.
        set(CURLOPT_TIMEOUT_MS, 0L);
        set(CURLOPT_CONNECTTIMEOUT, long(m_request.idleSeconds));
        set(CURLOPT_LOW_SPEED_LIMIT, 1L);
        set(CURLOPT_LOW_SPEED_TIME, long(m_request.idleSeconds));
    }
    set(CURLOPT_USERAGENT, userAgent.constData());
    set(CURLOPT_HTTPHEADER, m_headers);
    set(CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    set(CURLOPT_NOSIGNAL, 1L);
    // Each request on a connection of its own, closed when it ends, and a window that goes
    // away never waits for a slow name lookup.
    set(CURLOPT_FORBID_REUSE, 1L);
    set(CURLOPT_QUICK_EXIT, 1L);
    // Every FFA page is usually a host of its own: a name cache shared by the whole run would
    // only grow, and every lookup walks it, so a long run slowed down request by request.
    set(CURLOPT_DNS_CACHE_TIMEOUT, 0L);
    set(CURLOPT_ERRORBUFFER, m_error);
    set(CURLOPT_PRIVATE, static_cast<void *>(this));

    set(CURLOPT_RESOLVER_START_FUNCTION, &InetTransfer::onResolverStart);
    set(CURLOPT_RESOLVER_START_DATA, static_cast<void *>(this));
    set(CURLOPT_OPENSOCKETFUNCTION, &InetTransfer::onOpenSocket);
    set(CURLOPT_OPENSOCKETDATA, static_cast<void *>(this));
    set(CURLOPT_PREREQFUNCTION, &InetTransfer::onPrerequest);
    set(CURLOPT_PREREQDATA, static_cast<void *>(this));
    // The debug callback is the one place where curl tells that the request left.
    set(CURLOPT_DEBUGFUNCTION, &InetTransfer::onDebug);
    set(CURLOPT_DEBUGDATA, static_cast<void *>(this));
    set(CURLOPT_VERBOSE, 1L);
    set(CURLOPT_HEADERFUNCTION, &InetTransfer::onHeader);
    set(CURLOPT_HEADERDATA, static_cast<void *>(this));
    set(CURLOPT_WRITEFUNCTION, &InetTransfer::onBody);
    set(CURLOPT_WRITEDATA, static_cast<void *>(this));

    if (m_request.post) {
        set(CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(m_request.body.size()));
        set(CURLOPT_POSTFIELDS, m_request.body.constData());
    } else {
        set(CURLOPT_HTTPGET, 1L);
    }
    if (m_request.download) {
        set(CURLOPT_FOLLOWLOCATION, 1L);
        set(CURLOPT_MAXREDIRS, 5L);
        set(CURLOPT_MAXFILESIZE_LARGE, curl_off_t(MaximumDownload));
    } else {
        set(CURLOPT_FOLLOWLOCATION, 0L);
    }
    return result;
}

InetTransfer::Outcome InetTransfer::failure(CURLcode code, const QString &detail)
{
    return Outcome{
        TransferOutcome::failed(int(code), detail.isEmpty() ? QString::fromUtf8(curl_easy_strerror(code)) : detail),
        {}};
}

InetTransfer::Outcome InetTransfer::outcome(CURLcode result)
{
    Outcome judged;
    // Refused while it arrived, or at once for the length it announced: the same refusal.
    if (m_tooLarge || result == CURLE_FILESIZE_EXCEEDED) {
        judged = failure(CURLE_FILESIZE_EXCEEDED,
                         m_request.answerLimit > 0
                             ? QStringLiteral("The response is larger than %1 KiB").arg(m_request.answerLimit / 1024)
                             : QStringLiteral("The response is larger than 64 MiB"));
    } else if (result != CURLE_OK) {
        judged = failure(result, errorText(result));
    } else {
        long status = 0;
        curl_easy_getinfo(m_handle, CURLINFO_RESPONSE_CODE, &status);
        const QString reason = m_reason.isEmpty() ? QStringLiteral("HTTP status") : QString::fromLatin1(m_reason);
        // An error page must never stand in for the file that was asked for.
        if (m_request.download && (status < 200 || status > 299)) {
            judged.transfer = TransferOutcome::failed(int(status), reason);
        } else {
            advance(icResponseReceived);
            judged.transfer.state = icResponseCompleted;
            judged.transfer.responseCode = int(status);
            judged.transfer.responseInfo = reason;
            if (m_request.download)
                judged.body = std::move(m_received);
        }
    }
    measure(judged.transfer);
    return judged;
}

// With no time-out set, the idle bound is the only limit that can run out, and libcurl's
// own words for it ("Operation too slow") would tell the user nothing.
QString InetTransfer::errorText(CURLcode result) const
{
    if (result == CURLE_OPERATION_TIMEDOUT && m_request.timeoutMilliseconds <= 0)
        return QStringLiteral("No answer for %1 seconds").arg(m_request.idleSeconds);
    return QString::fromUtf8(m_error);
}

void InetTransfer::measure(TransferOutcome &outcome) const
{
    long status = 0;
    curl_easy_getinfo(m_handle, CURLINFO_RESPONSE_CODE, &status);
    outcome.httpStatus = int(status);
    outcome.reasonPhrase = QString::fromLatin1(m_reason);
    auto milliseconds = [this](CURLINFO info) {
        curl_off_t microseconds = 0;
        curl_easy_getinfo(m_handle, info, &microseconds);
        return double(microseconds) / 1000.0;
    };
    outcome.times.nameLookup = milliseconds(CURLINFO_NAMELOOKUP_TIME_T);
    outcome.times.connect = milliseconds(CURLINFO_CONNECT_TIME_T);
    outcome.times.tlsHandshake = milliseconds(CURLINFO_APPCONNECT_TIME_T);
    outcome.times.firstByte = milliseconds(CURLINFO_STARTTRANSFER_TIME_T);
    outcome.times.total = milliseconds(CURLINFO_TOTAL_TIME_T);
    outcome.bytesReceived = m_bodyBytes;
    outcome.bodyExcerpt = m_excerpt;
    outcome.retryAfter = QString::fromLatin1(m_retryAfter);
    outcome.links = m_links;
}

int InetTransfer::onResolverStart(void *, void *, void *self)
{
    static_cast<InetTransfer *>(self)->advance(icResolvingHost);
    return 0;
}

curl_socket_t InetTransfer::onOpenSocket(void *self, curlsocktype purpose, curl_sockaddr *address)
{
    static_cast<InetTransfer *>(self)->advance(icConnecting);
    if (purpose != CURLSOCKTYPE_IPCXN)
        return CURL_SOCKET_BAD;
    // Not inherited by the browser or any other program started later.
    return ::socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
}

int InetTransfer::onPrerequest(void *self, char *, char *, int, int)
{
    static_cast<InetTransfer *>(self)->advance(icRequesting);
    return CURL_PREREQFUNC_OK;
}

int InetTransfer::onDebug(CURL *, curl_infotype type, char *, size_t size, void *self)
{
    auto *transfer = static_cast<InetTransfer *>(self);
    // Before state 5 the bytes belong to a proxy tunnel, not to the request.
    if (transfer->m_state < icRequesting)
        return 0;
    if (type == CURLINFO_HEADER_OUT)
        transfer->bodySent(0);
    else if (type == CURLINFO_DATA_OUT)
        transfer->bodySent(qint64(size));
    return 0;
}

void InetTransfer::bodySent(qint64 bytes)
{
    m_bodyBytesSent += bytes;
    if (!m_request.post || m_bodyBytesSent >= m_request.body.size())
        advance(icRequestSent);
}

size_t InetTransfer::onHeader(char *data, size_t size, size_t count, void *self)
{
    auto *transfer = static_cast<InetTransfer *>(self);
    const QByteArray line = QByteArray::fromRawData(data, qsizetype(size) * qsizetype(count));
    transfer->advance(icReceivingResponse);
    // "HTTP/1.1 404 Not Found": the reason phrase of every status line, so that after
    // redirects the last one counts.
    if (line.startsWith("HTTP/")) {
        const QByteArray statusLine = line.trimmed();
        const qsizetype codeStart = statusLine.indexOf(' ');
        const qsizetype reasonStart = codeStart < 0 ? -1 : statusLine.indexOf(' ', codeStart + 1);
        transfer->m_reason = reasonStart < 0 ? QByteArray() : statusLine.mid(reasonStart + 1);
        transfer->m_retryAfter.clear();
        transfer->m_links.clear();
        return size * count;
    }
    const qsizetype colon = line.indexOf(':');
    if (colon <= 0)
        return size * count;
    const QByteArray name = line.left(colon).trimmed();
    if (name.compare("Retry-After", Qt::CaseInsensitive) == 0)
        transfer->m_retryAfter = line.mid(colon + 1).trimmed();
    else if (name.compare("Link", Qt::CaseInsensitive) == 0)
        transfer->m_links.append(QString::fromUtf8(line.mid(colon + 1).trimmed()));
    return size * count;
}

size_t InetTransfer::onBody(char *data, size_t size, size_t count, void *self)
{
    auto *transfer = static_cast<InetTransfer *>(self);
    const size_t bytes = size * count;
    transfer->advance(icReceivingResponse);
    transfer->m_bodyBytes += qint64(bytes);
    const qsizetype answerLimit = transfer->m_request.answerLimit;
    if (answerLimit > 0 && transfer->m_excerpt.size() + qsizetype(bytes) > answerLimit) {
        transfer->m_tooLarge = true;
        return 0;
    }
    const qsizetype room = std::max(answerLimit, TransferOutcome::ExcerptLimit) - transfer->m_excerpt.size();
    if (room > 0)
        transfer->m_excerpt.append(data, std::min(room, qsizetype(bytes)));
    if (!transfer->m_request.download)
        return bytes;
    if (transfer->m_received.size() + qint64(bytes) > MaximumDownload) {
        transfer->m_tooLarge = true;
        return 0;
    }
    // Room for the whole announced body at once: growing step by step would hold the old and
    // the new copy together at each step, up to twice the body.
    if (transfer->m_received.isEmpty()) {
        curl_off_t announced = -1;
        curl_easy_getinfo(transfer->m_handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced);
        if (announced > 0 && announced <= MaximumDownload)
            transfer->m_received.reserve(qsizetype(announced));
    }
    transfer->m_received.append(data, qsizetype(bytes));
    return bytes;
}
