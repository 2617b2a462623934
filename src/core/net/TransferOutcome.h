#pragma once

#include <QByteArray>
#include <QMetaType>
#include <QString>
#include <QStringList>

// Everything a caller may want to know about one finished request of the transfer
// component. It travels with Inet::finished, so nobody has to read the component's members
// after the fact, when a later request may already have replaced them.
struct TransferOutcome {
    // Milliseconds from the start of the request to the end of each phase, as libcurl counts
    // them: each includes the phases before it, so they only grow from lookup to total. A
    // phase the request never reached reads 0, and the TLS handshake reads 0 for plain HTTP.
    struct PhaseTimes {
        double nameLookup = 0;
        double connect = 0;
        double tlsHandshake = 0;
        double firstByte = 0;
        double total = 0;
    };

    // The most of an answer's body a post keeps; the rest is dropped as it arrives.
    static constexpr qsizetype ExcerptLimit = 1024;

    static TransferOutcome failed(int code, const QString &text);

    bool completed() const;

    // icError (11) or icResponseCompleted (12).
    int state = 0;
    // What ResponseCode and ResponseInfo read at the final state: after 12 the HTTP status
    // and its reason phrase; after 11 libcurl's error number and text, or for a download
    // turned down for its status, that status and its phrase.
    int responseCode = 0;
    QString responseInfo;
    // The last answer's status line; 0 and empty when no answer arrived.
    int httpStatus = 0;
    QString reasonPhrase;
    // Why the request ended in state 11; empty after 12.
    QString errorText;
    PhaseTimes times;
    // Body bytes received, kept or not.
    qint64 bytesReceived = 0;
    // The first ExcerptLimit bytes of the body; the whole answer of a post made with an
    // answer limit (Inet::setAnswerLimit).
    QByteArray bodyExcerpt;
    // The answer's Retry-After header as sent (seconds or an HTTP date); empty when absent.
    QString retryAfter;
    // Every Link header of the last answer, as sent: where a feed names its WebSub hubs.
    QStringList links;
};

Q_DECLARE_METATYPE(TransferOutcome)
