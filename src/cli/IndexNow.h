#pragma once

#include "cli/CommandGroup.h"

// "indexnow": announces changed pages to the search engines that take part in IndexNow, one
// sub-command each (key, check, submit, resume, status).
class IndexNow : public CommandGroup
{
public:
    IndexNow();
    QStringList details() const override;
};
