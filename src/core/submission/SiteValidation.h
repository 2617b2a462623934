#pragma once

#include <QString>

#include <optional>

// The details that a submission checks and sends, as the user typed them.
struct SubmissionFields {
    QString title;
    QString url;
    QString email;
    QString description;
    QString category;
};

// Nothing when the details may be submitted, otherwise the one message to show: the first
// check that fails, in the order title, address, e-mail, description, category.
std::optional<QString> ValidateDetails(const SubmissionFields &fields);
