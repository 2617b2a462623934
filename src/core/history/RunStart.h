#pragma once

#include "core/history/RunVocabulary.h"

#include <QByteArrayView>
#include <QString>
#include <QtGlobal>

#include <optional>

// What the run history keeps about a run from its beginning: who started it, what it posts
// and where its list of pages came from.
struct RunStart {
    FrontEnd frontEnd = FrontEnd::Window;
    RunKind kind = RunKind::All;
    // The run a resubmit or resume came from.
    std::optional<qint64> parentRun;
    QString title;
    QString url;
    QString email;
    QString category;
    QString description;
    // Of the lot.vl text the run read; empty for a resubmit, which reads no lot.vl.
    QString databaseSha256;
    // Targets in the run.
    qint64 pages = 0;

    // The digest kept in databaseSha256, in lower-case hexadecimal.
    static QString databaseDigest(QByteArrayView databaseText);
};
