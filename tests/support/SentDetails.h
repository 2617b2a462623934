#pragma once

#include "core/site/SiteDetails.h"

// Site details with the five fields a run checks and sends; the others keep their initial texts.
inline SiteDetails sentDetails(const QString &title, const QString &url, const QString &email, const QString &category,
                               const QString &description)
{
    SiteDetails details;
    details.title = title;
    details.url = url;
    details.email = email;
    details.category = category;
    details.description = description;
    return details;
}
