#pragma once

#include <QString>

class Inet;

// Whether the key file at its location holds the key, checked the way the service checks
// it, so that the user learns of a missing or stale file before submitting.
struct IndexNowKeyFileCheck {
    enum class Verdict {
        ServesKey,
        // The file was fetched but holds some other text.
        ServesOtherText,
        // The file could not be fetched; reason says why.
        NotFetched,
        // The key or the location is not usable; nothing was fetched.
        Refused,
    };

    Verdict verdict = Verdict::Refused;
    QString reason;

    bool passed() const { return verdict == Verdict::ServesKey; }
    // One sentence for the user.
    QString text(const QString &keyLocation) const;

    // Fetches the location with inet, waiting for it, and compares its text with the key;
    // one line end after the key is allowed, as editors add one.
    static IndexNowKeyFileCheck run(Inet &inet, const QString &keyLocation, const QString &key);
};
