#pragma once

#include "core/enginelist/EngineList.h"
#include "core/history/RunVocabulary.h"
#include "core/site/SiteDetails.h"
#include "core/storage/DataLocations.h"

#include <QList>
#include <QString>

#include <optional>
#include <utility>
#include <variant>

// What a submit posts and where, settled before anything is sent: the pages of an earlier run
// (resume, resubmit) or of an engine database, and the site details from a submission file
// with the options' replacements, checked as the window checks them.
struct SubmitPlan {
    // What the command line asks for.
    struct Request {
        // Resume or resubmit this run.
        std::optional<std::pair<RunKind, qint64>> parent;
        // Resume or resubmit even when that was done already.
        bool again = false;
        std::optional<QString> submissionFile;
        // Each replaces its field after the file, in this order.
        QList<std::pair<SiteDetails::Field, QString>> replacedFields;
        // Instead of lot.vl.
        std::optional<QString> database;
    };

    // The plan, or the exit status of a refusal already said on standard error.
    static std::variant<SubmitPlan, int> make(const Request &request, const DataLocations &locations);

    SiteDetails details;
    EngineList targets;
    std::optional<std::pair<RunKind, qint64>> parent;
};
