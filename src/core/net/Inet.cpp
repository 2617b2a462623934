#include "core/net/Inet.h"

#include "core/net/InetTransfer.h"
#include "core/net/WebAddress.h"

#include <QEventLoop>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>

#include <curl/curl.h>

#include <algorithm>
#include <climits>
#include <deque>
#include <map>
#include <memory>
#include <vector>

namespace {

// A waiting OpenURL, on that call's stack.
struct Waiter {
    QEventLoop loop;
    bool done = false;
    std::optional<QByteArray> body;

    void finish(std::optional<QByteArray> result)
    {
        done = true;
        body = std::move(result);
        loop.quit();
    }
};

// A state waiting to be emitted. The final one carries the request's outcome, which also
// gives what ResponseCode and ResponseInfo say from then on, and what a waiting OpenURL
// returns.
struct Report {
    int state = 0;
    // The number the request was given when it started.
    qint64 request = 0;
    TransferOutcome outcome;
    Waiter *waiter = nullptr;
    std::optional<QByteArray> body;
};

Report finalReport(qint64 request, TransferOutcome outcome, Waiter *waiter,
                   std::optional<QByteArray> body = std::nullopt)
{
    Report report;
    report.state = outcome.state;
    report.request = request;
    report.outcome = std::move(outcome);
    report.waiter = waiter;
    report.body = std::move(body);
    return report;
}

Report progress(qint64 request, int state)
{
    Report report;
    report.state = state;
    report.request = request;
    return report;
}

struct SocketWatch {
    std::unique_ptr<QSocketNotifier> read;
    std::unique_ptr<QSocketNotifier> write;
};

bool curlReady()
{
    static const bool ready = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    return ready;
}

} // namespace

// curl's multi interface on the Qt event loop: a socket notifier per socket and direction
// that curl asks to watch, and one single-shot timer for curl's time-outs. Each wake-up runs
// curl, then emits the states its callbacks queued, so that a slot is free to start, cancel
// or destroy transfers.
class Inet::Private
{
public:
    explicit Private(Inet *inet);
    ~Private();

    InetTransfer::Request request(const QString &url) const;
    static std::optional<InetTransfer::Outcome> refusal(const QByteArray &url);
    qint64 start(InetTransfer::Request request, Waiter *waiter);
    qint64 fail(const InetTransfer::Outcome &outcome);
    void cancelAll();
    void abandon(Waiter *waiter);

    int m_timeout = 0;
    std::chrono::milliseconds m_finerTimeout{0};
    int m_idleLimit = InetTransfer::DefaultIdleSeconds;
    qsizetype m_answerLimit = 0;
    QString m_proxy;
    int m_responseCode = 0;
    QString m_responseInfo;

private:
    struct Active {
        qint64 request = 0;
        std::unique_ptr<InetTransfer> transfer;
        Waiter *waiter = nullptr;
    };

    bool multiReady();
    static int onSocket(CURL *, curl_socket_t socket, int what, void *self, void *);
    static int onTimer(CURLM *, long milliseconds, void *self);
    void setNotifier(std::unique_ptr<QSocketNotifier> &notifier, curl_socket_t socket, QSocketNotifier::Type type,
                     bool wanted, int action);
    void drive(curl_socket_t socket, int action);
    void collectFinished();
    void finish(std::vector<Active>::iterator active, InetTransfer::Outcome outcome);
    void flush();

    Inet *m_inet;
    CURLM *m_multi = nullptr;
    qint64 m_lastRequest = 0;
    QTimer m_curlTimer;
    QTimer m_flushTimer;
    std::vector<Active> m_active;
    std::deque<Report> m_reports;
    std::map<curl_socket_t, SocketWatch> m_sockets;
};

Inet::Private::Private(Inet *inet)
    : m_inet(inet)
{
    m_curlTimer.setSingleShot(true);
    m_flushTimer.setSingleShot(true);
    QObject::connect(&m_curlTimer, &QTimer::timeout, [this] { drive(CURL_SOCKET_TIMEOUT, 0); });
    QObject::connect(&m_flushTimer, &QTimer::timeout, [this] { flush(); });
}

// Made at the first request: a multi handle holds a socket pair to wake itself, and a
// component that never sends (the search-engine one until a run's end) need not hold it.
bool Inet::Private::multiReady()
{
    if (m_multi || !curlReady())
        return m_multi != nullptr;
    m_multi = curl_multi_init();
    if (!m_multi)
        return false;
    curl_multi_setopt(m_multi, CURLMOPT_SOCKETFUNCTION, &Private::onSocket);
    curl_multi_setopt(m_multi, CURLMOPT_SOCKETDATA, static_cast<void *>(this));
    curl_multi_setopt(m_multi, CURLMOPT_TIMERFUNCTION, &Private::onTimer);
    curl_multi_setopt(m_multi, CURLMOPT_TIMERDATA, static_cast<void *>(this));
    return true;
}

Inet::Private::~Private()
{
    for (Report &report : m_reports) {
        if (report.waiter)
            report.waiter->finish(std::nullopt);
    }
    for (Active &active : m_active) {
        if (active.waiter)
            active.waiter->finish(std::nullopt);
        curl_multi_remove_handle(m_multi, active.transfer->handle());
    }
    m_active.clear();
    if (m_multi)
        curl_multi_cleanup(m_multi);
    m_sockets.clear();
}

InetTransfer::Request Inet::Private::request(const QString &url) const
{
    InetTransfer::Request request;
    request.url = url.toUtf8();
    request.timeoutMilliseconds = m_finerTimeout.count() > 0 ? m_finerTimeout.count() : qint64(m_timeout) * 1000;
    request.idleSeconds = m_idleLimit;
    request.proxy = m_proxy.toUtf8();
    return request;
}

qint64 Inet::Private::start(InetTransfer::Request request, Waiter *waiter)
{
    const qint64 id = ++m_lastRequest;
    if (const auto refused = refusal(request.url)) {
        m_reports.push_back(finalReport(id, refused->transfer, waiter));
        m_flushTimer.start(0);
        return id;
    }
    auto transfer = std::make_unique<InetTransfer>(std::move(request),
                                                   [this, id](int state) { m_reports.push_back(progress(id, state)); });
    CURLcode result = multiReady() ? transfer->setUp() : CURLE_FAILED_INIT;
    if (result == CURLE_OK) {
        if (curl_multi_add_handle(m_multi, transfer->handle()) == CURLM_OK) {
            m_active.push_back(Active{id, std::move(transfer), waiter});
            return id;
        }
        result = CURLE_FAILED_INIT;
    }
    m_reports.push_back(finalReport(id, InetTransfer::failure(result).transfer, waiter));
    m_flushTimer.start(0);
    return id;
}

// Addresses that curl must never see. Left to its own guesses, curl reads "mailto:me@host:port"
// as a user name and password at that host and a text without a scheme as an http address, and
// it takes the address as a C string, so it would post to the part before a NUL.
std::optional<InetTransfer::Outcome> Inet::Private::refusal(const QByteArray &url)
{
    if (!WebAddress::isWebAddress(QString::fromUtf8(url)))
        return InetTransfer::failure(CURLE_UNSUPPORTED_PROTOCOL,
                                     QStringLiteral("The address is not a web address (http:// or https://)"));
    if (url.contains('\0'))
        return InetTransfer::failure(CURLE_URL_MALFORMAT, QStringLiteral("The address holds a NUL character"));
    return std::nullopt;
}

qint64 Inet::Private::fail(const InetTransfer::Outcome &outcome)
{
    const qint64 id = ++m_lastRequest;
    m_reports.push_back(finalReport(id, outcome.transfer, nullptr));
    m_flushTimer.start(0);
    return id;
}

void Inet::Private::cancelAll()
{
    while (!m_active.empty())
        finish(m_active.begin(),
               InetTransfer::failure(CURLE_ABORTED_BY_CALLBACK, QStringLiteral("The request was cancelled")));
    m_flushTimer.start(0);
}

// The nested loop of an OpenURL ended before its transfer did: the program is quitting.
void Inet::Private::abandon(Waiter *waiter)
{
    for (Report &report : m_reports) {
        if (report.waiter == waiter)
            report.waiter = nullptr;
    }
    const auto active = std::find_if(m_active.begin(), m_active.end(),
                                     [waiter](const Active &candidate) { return candidate.waiter == waiter; });
    if (active == m_active.end())
        return;
    active->waiter = nullptr;
    finish(active, InetTransfer::failure(CURLE_ABORTED_BY_CALLBACK, QStringLiteral("The request was cancelled")));
    m_flushTimer.start(0);
}

int Inet::Private::onSocket(CURL *, curl_socket_t socket, int what, void *self, void *)
{
    auto *d = static_cast<Private *>(self);
    if (what == CURL_POLL_REMOVE) {
        // At once: curl may hand the same descriptor number out again right away.
        d->m_sockets.erase(socket);
        return 0;
    }
    SocketWatch &watch = d->m_sockets[socket];
    d->setNotifier(watch.read, socket, QSocketNotifier::Read, what & CURL_POLL_IN, CURL_CSELECT_IN);
    d->setNotifier(watch.write, socket, QSocketNotifier::Write, what & CURL_POLL_OUT, CURL_CSELECT_OUT);
    return 0;
}

void Inet::Private::setNotifier(std::unique_ptr<QSocketNotifier> &notifier, curl_socket_t socket,
                                QSocketNotifier::Type type, bool wanted, int action)
{
    if (!wanted) {
        notifier.reset();
        return;
    }
    if (notifier)
        return;
    notifier = std::make_unique<QSocketNotifier>(socket, type);
    QObject::connect(notifier.get(), &QSocketNotifier::activated, notifier.get(),
                     [this, socket, action] { drive(socket, action); });
}

int Inet::Private::onTimer(CURLM *, long milliseconds, void *self)
{
    auto *d = static_cast<Private *>(self);
    if (milliseconds < 0)
        d->m_curlTimer.stop();
    else
        d->m_curlTimer.start(int(std::min<long>(milliseconds, INT_MAX)));
    return 0;
}

// The last thing each wake-up does is flush(), which may destroy this object.
void Inet::Private::drive(curl_socket_t socket, int action)
{
    int running = 0;
    curl_multi_socket_action(m_multi, socket, action, &running);
    collectFinished();
    flush();
}

void Inet::Private::collectFinished()
{
    int left = 0;
    while (CURLMsg *message = curl_multi_info_read(m_multi, &left)) {
        if (message->msg != CURLMSG_DONE)
            continue;
        // The message does not outlive the removal of its handle.
        CURL *const handle = message->easy_handle;
        const CURLcode result = message->data.result;
        const auto active = std::find_if(m_active.begin(), m_active.end(), [handle](const Active &candidate) {
            return candidate.transfer->handle() == handle;
        });
        if (active != m_active.end())
            finish(active, active->transfer->outcome(result));
    }
}

void Inet::Private::finish(std::vector<Active>::iterator active, InetTransfer::Outcome outcome)
{
    Active ended = std::move(*active);
    m_active.erase(active);
    const bool connected = ended.transfer->state() >= icConnecting;
    if (connected)
        m_reports.push_back(progress(ended.request, icDisconnecting));
    curl_multi_remove_handle(m_multi, ended.transfer->handle());
    ended.transfer.reset();
    if (connected)
        m_reports.push_back(progress(ended.request, icDisconnected));
    m_reports.push_back(finalReport(ended.request, std::move(outcome.transfer), ended.waiter, std::move(outcome.body)));
}

void Inet::Private::flush()
{
    Inet *const inet = m_inet;
    const QPointer<Inet> alive(inet);
    while (alive && !m_reports.empty()) {
        Report report = std::move(m_reports.front());
        m_reports.pop_front();
        const bool isFinal = report.state == icError || report.state == icResponseCompleted;
        if (isFinal) {
            m_responseCode = report.outcome.responseCode;
            m_responseInfo = report.outcome.responseInfo;
        }
        emit inet->StateChanged(report.state);
        if (alive)
            emit inet->requestStateChanged(report.request, report.state);
        if (isFinal && alive)
            emit inet->finished(report.outcome);
        if (isFinal && alive)
            emit inet->requestFinished(report.request, report.outcome);
        // The waiter lives on its OpenURL's stack, whatever the slot did to this object.
        if (report.waiter)
            report.waiter->finish(std::move(report.body));
    }
}

Inet::Inet(QObject *parent)
    : QObject(parent)
    , d(new Private(this))
{
    // Known by name too, for queued connections that name their signals in text.
    qRegisterMetaType<TransferOutcome>();
}

Inet::~Inet()
{
    delete d;
}

int Inet::RequestTimeout() const
{
    return d->m_timeout;
}

void Inet::setRequestTimeout(int seconds)
{
    d->m_timeout = seconds;
}

QString Inet::Proxy() const
{
    return d->m_proxy;
}

void Inet::setProxy(const QString &proxy)
{
    d->m_proxy = proxy;
}

void Inet::setFinerTimeout(std::chrono::milliseconds limit)
{
    d->m_finerTimeout = limit;
}

void Inet::setIdleLimit(int seconds)
{
    d->m_idleLimit = seconds;
}

void Inet::setAnswerLimit(qsizetype bytes)
{
    d->m_answerLimit = bytes;
}

int Inet::ResponseCode() const
{
    return d->m_responseCode;
}

QString Inet::ResponseInfo() const
{
    return d->m_responseInfo;
}

qint64 Inet::Execute(const QString &url, const QString &operation, const QString &body, const QString &headers)
{
    if (operation.compare(QLatin1String("POST"), Qt::CaseInsensitive) != 0)
        return d->fail(
            InetTransfer::failure(CURLE_UNSUPPORTED_PROTOCOL, QStringLiteral("Only POST requests are made")));
    InetTransfer::Request request = d->request(url);
    request.post = true;
    request.answerLimit = d->m_answerLimit;
    request.body = body.toUtf8();
    for (const QString &line : headers.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts))
        request.headerLines.append(line.toUtf8());
    return d->start(std::move(request), nullptr);
}

std::optional<QByteArray> Inet::OpenURL(const QString &url)
{
    InetTransfer::Request request = d->request(url);
    request.download = true;
    Waiter waiter;
    const QPointer<Inet> alive(this);
    d->start(std::move(request), &waiter);
    if (!waiter.done)
        waiter.loop.exec();
    // Besides the end of the transfer, only the program quitting ends the loop.
    if (!waiter.done && alive)
        d->abandon(&waiter);
    return std::move(waiter.body);
}

void Inet::Cancel()
{
    d->cancelAll();
}
