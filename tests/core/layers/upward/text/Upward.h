#pragma once

// A text helper that reaches up into the run: what the layer check must refuse.
#include "core/run/SubmissionRun.h"
