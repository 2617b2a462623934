#include "core/history/TargetsCsv.h"

#include "core/history/HistoryTime.h"
#include "core/storage/SafeFile.h"
#include "core/text/CsvField.h"

#include <QStringList>

namespace TargetsCsv {

namespace {

template<typename T> QString number(const std::optional<T> &value)
{
    return value ? QString::number(*value) : QString();
}

// Microseconds are what the transfer measures; more digits would only be noise.
QString number(const std::optional<double> &milliseconds)
{
    return milliseconds ? QString::number(*milliseconds, 'f', 3) : QString();
}

} // namespace

QByteArray header()
{
    return "position,address,state,verdict,http_status,error,started_at,name_lookup_ms,connect_ms,tls_ms,"
           "first_byte_ms,total_ms,bytes_received,answer_excerpt\r\n";
}

QByteArray rows(const QList<TargetRecord> &targets)
{
    QString text;
    for (const TargetRecord &target : targets) {
        const QStringList fields{
            QString::number(target.position),
            CsvField(target.address),
            number(target.state),
            TargetVerdicts::text(target.verdict()),
            number(target.httpStatus),
            CsvField(target.error),
            target.startedAt.isValid() ? HistoryTime::text(target.startedAt) : QString(),
            number(target.nameLookupMs),
            number(target.connectMs),
            number(target.tlsMs),
            number(target.firstByteMs),
            number(target.totalMs),
            number(target.bytesReceived),
            CsvField(target.answerExcerpt),
        };
        text += fields.join(QLatin1Char(',')) + QLatin1String("\r\n");
    }
    return text.toUtf8();
}

Failure exportRun(const RunHistory &history, qint64 runId, const QString &path)
{
    // A page at a time straight into the file: a million targets with their excerpts would
    // be about a gigabyte of text held at once.
    return SafeFile::write(path, [&](QIODevice &file) -> Failure {
        if (auto refused = SafeFile::writeAll(file, header()))
            return refused;
        RunHistory::TargetPage page;
        page.limit = 10000;
        for (;;) {
            const auto targets = history.targets(runId, page);
            if (!targets)
                return targets.error();
            if (targets->isEmpty())
                return std::nullopt;
            if (auto refused = SafeFile::writeAll(file, rows(*targets)))
                return refused;
            page.afterPosition = targets->constLast().position;
        }
    });
}

} // namespace TargetsCsv
