#pragma once

#include <QString>

// The text of the results summary after a completed run that posted to pageCount pages.
QString SummaryText(qsizetype pageCount);
