#pragma once

#include <QString>

#include <optional>
#include <utility>

// The outcome of an operation that gives nothing back: nothing when it worked, else the reason
// it did not, for the person who reads it. It reads like a pointer to the reason:
//     if (const Failure failure = file.save()) show(*failure);
class [[nodiscard]] Failure
{
public:
    Failure() = default;
    Failure(std::nullopt_t) {}
    Failure(QString reason)
        : m_reason(std::move(reason))
    {
    }

    explicit operator bool() const { return m_reason.has_value(); }
    bool has_value() const { return m_reason.has_value(); }
    const QString &operator*() const { return *m_reason; }
    const QString *operator->() const { return &*m_reason; }

    friend bool operator==(const Failure &failure, std::nullopt_t) { return !failure.m_reason; }
    friend bool operator==(const Failure &, const Failure &) = default;

private:
    std::optional<QString> m_reason;
};
