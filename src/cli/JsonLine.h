#pragma once

#include <QJsonValue>
#include <QString>

#include <optional>

// One JSON object on one line, its keys in the order they were added: QJsonObject sorts them,
// and a person reading the output of --json expects "run" and "position" first.
class JsonLine
{
public:
    JsonLine &add(const QString &key, const QJsonValue &value);
    // The object and a line feed.
    QString text() const;

    // A value or null: the history and the transfer leave many facts unknown.
    template<typename T> static QJsonValue orNull(const std::optional<T> &value)
    {
        return value ? QJsonValue(*value) : QJsonValue(QJsonValue::Null);
    }

private:
    QString m_members;
};
