#pragma once

#include <QString>

class Inet;

// The time-out and proxy that every transfer uses, read from the settings store afresh before
// each download and each submission run, so that a change applies without a restart.
struct TransferSettings {
    int timeoutSeconds = DefaultTimeout;
    QString proxy;

    // What a time-out that is not a whole number stands for; only a store edited by hand
    // holds one.
    static constexpr int DefaultTimeout = 30;

    static TransferSettings read();
    static int timeoutFrom(const QString &stored);

    // Sets the time-out, then the proxy, the order the component expects.
    void applyTo(Inet &inet) const;
};
