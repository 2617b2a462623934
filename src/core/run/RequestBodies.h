#pragma once

#include <QString>

// The header text that both kinds of submission request carry.
QString SubmitHeader();

// The FFA record posted to every page of the engine database. Values go out exactly as
// typed: the receiving scripts split on "&&", so nothing is encoded.
QString BuildFfaBody(const QString &title, const QString &url, const QString &category, const QString &email);

// The one request to the submission service, with the fixed list of search-engine flags.
QString BuildEngineBody(const QString &url, const QString &email);

// "http://" + SubmissionHost + the service's script.
QString SubmissionServiceAddress(const QString &submissionHost);
