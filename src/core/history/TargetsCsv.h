#pragma once

#include "core/base/Failure.h"

#include "core/history/RunHistory.h"
#include "core/history/TargetRecord.h"

#include <QByteArray>
#include <QList>
#include <QString>

// A run's targets as a CSV file for spreadsheets, in the targets table's exported columns
// (TargetColumns) as HistoryCsv writes them.
namespace TargetsCsv {

QByteArray header();
QByteArray rows(const QList<TargetRecord> &targets);

// Writes every target of the run to path through SafeFile, so a failure leaves an earlier
// file there as it was; the reason when it cannot.
Failure exportRun(const RunHistory &history, qint64 runId, const QString &path);

} // namespace TargetsCsv
