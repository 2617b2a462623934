#pragma once

#include "core/net/TransferOutcome.h"
#include "core/storage/DatabaseSizeLimit.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <curl/curl.h>

#include <functional>
#include <optional>

// One HTTP request of the transfer component on its own curl easy handle. It turns curl's
// callbacks into the component's states 1 to 8, always forward and without gaps, and judges
// the result once curl is done. It never calls back into curl from a callback.
class InetTransfer
{
public:
    static constexpr int DefaultIdleSeconds = 300;

    struct Request {
        QByteArray url;
        bool post = false;
        QByteArray body;
        QList<QByteArray> headerLines;
        // The bound of the whole request; none at 0 or below.
        qint64 timeoutMilliseconds = 0;
        // With no time-out, how long the request may go without a byte either way.
        int idleSeconds = DefaultIdleSeconds;
        QByteArray proxy;
        // A download follows redirects, keeps the body and needs a 2xx status.
        bool download = false;
        // Above 0: a post keeps this much of its answer as the excerpt, and an answer that is
        // longer is given up at the limit (state 11) instead of being read on.
        qsizetype answerLimit = 0;
    };

    struct Outcome {
        TransferOutcome transfer;
        // The whole body of a completed download.
        std::optional<QByteArray> body;
    };

    // Larger downloads are refused: a download is the engine database.
    static constexpr qint64 MaximumDownload = MaximumDatabaseBytes;

    using StateSink = std::function<void(int state)>;

    InetTransfer(Request request, StateSink reportState);
    ~InetTransfer();
    InetTransfer(const InetTransfer &) = delete;
    InetTransfer &operator=(const InetTransfer &) = delete;

    // Sets every option; curl's error when the handle cannot be made or refuses an option.
    CURLcode setUp();
    CURL *handle() const;

    // The last state reported so far.
    int state() const;
    // Reports every state after the last one up to this one; earlier states are ignored.
    void advance(int state);

    // Judges the transfer from curl's result, once curl reported it done.
    Outcome outcome(CURLcode result);
    static Outcome failure(CURLcode code, const QString &detail = {});

private:
    static int onResolverStart(void *resolverState, void *reserved, void *self);
    static curl_socket_t onOpenSocket(void *self, curlsocktype purpose, curl_sockaddr *address);
    static int onPrerequest(void *self, char *, char *, int, int);
    static int onDebug(CURL *, curl_infotype type, char *data, size_t size, void *self);
    static size_t onHeader(char *data, size_t size, size_t count, void *self);
    static size_t onBody(char *data, size_t size, size_t count, void *self);
    void bodySent(qint64 bytes);
    void measure(TransferOutcome &outcome) const;
    QString errorText(CURLcode result) const;

    Request m_request;
    StateSink m_reportState;
    CURL *m_handle = nullptr;
    curl_slist *m_headers = nullptr;
    int m_state = 0;
    qint64 m_bodyBytesSent = 0;
    QByteArray m_reason;
    QByteArray m_retryAfter;
    QStringList m_links;
    qint64 m_bodyBytes = 0;
    QByteArray m_excerpt;
    QByteArray m_received;
    bool m_tooLarge = false;
    char m_error[CURL_ERROR_SIZE] = {};
};
