#pragma once

#include "core/base/Failure.h"

#include "core/site/SiteDetails.h"

#include <QString>

#include <optional>

// Nothing when the details may be submitted, otherwise the one message to show: the first
// check that fails, in the order title, address, e-mail, description, category.
Failure ValidateDetails(const SiteDetails &fields);
