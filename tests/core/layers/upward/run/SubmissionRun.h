#pragma once

// The run may use text: allowed.
#include "core/text/Upward.h"
