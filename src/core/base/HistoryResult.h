#pragma once

#include <QString>

#include <optional>
#include <utility>

// A value read from or written to the run history, or the reason it could not be. The reason
// carries SQLite's own text, because the person who reads it may have to repair the file.
template<typename T> class HistoryResult
{
public:
    HistoryResult(T value)
        : m_value(std::move(value))
    {
    }
    static HistoryResult failure(QString reason)
    {
        HistoryResult result;
        result.m_error = std::move(reason);
        return result;
    }

    bool ok() const { return m_value.has_value(); }
    explicit operator bool() const { return ok(); }
    const T &value() const { return *m_value; }
    T &value() { return *m_value; }
    const T &operator*() const { return *m_value; }
    const T *operator->() const { return &*m_value; }
    const QString &error() const { return m_error; }

private:
    HistoryResult() = default;

    std::optional<T> m_value;
    QString m_error;
};
