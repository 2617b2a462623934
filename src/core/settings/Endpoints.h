#pragma once

#include <QString>

// Where the vendor's web site, the submission service and the IndexNow service live. The build supplies the
// defaults; a packager or a test points the program elsewhere with a velocast3/endpoints.conf
// in the user's or the system's configuration folders (Key=value lines).
namespace Endpoints {

// Scheme and host of the vendor's web site, without a trailing "/".
QString VendorWebBase();

// Host (and port) of the search-engine submission service.
QString SubmissionHost();

// The IndexNow service that takes announcements when the settings name none.
QString IndexNowEndpoint();

} // namespace Endpoints
