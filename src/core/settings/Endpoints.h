#pragma once

#include "core/storage/DataLocations.h"

#include <QString>
#include <QStringList>

// Where the vendor's web site, the submission service, the IndexNow service and the update services live. The build
// supplies the defaults; a packager or a test points the program elsewhere with an endpoints.conf (see
// DataLocations::endpointsFiles; Key=value lines). Read afresh at each call.
namespace Endpoints {

// Scheme and host of the vendor's web site, without a trailing "/".
QString VendorWebBase(const DataLocations &locations);

// Host (and port) of the search-engine submission service.
QString SubmissionHost(const DataLocations &locations);

// The IndexNow service that takes announcements when the settings name none.
QString IndexNowEndpoint(const DataLocations &locations);

// The update services (XML-RPC pings) a new or reset list holds, in their order.
QStringList UpdateServices(const DataLocations &locations);

} // namespace Endpoints
