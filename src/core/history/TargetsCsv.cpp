#include "core/history/TargetsCsv.h"

#include "core/history/HistoryCsv.h"
#include "core/history/TargetColumns.h"
#include "core/storage/SafeFile.h"

namespace TargetsCsv {

QByteArray header()
{
    return HistoryCsv::header(TargetColumns::table());
}

QByteArray rows(const QList<TargetRecord> &targets)
{
    return HistoryCsv::rows(TargetColumns::table(), targets);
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
