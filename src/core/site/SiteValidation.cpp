#include "core/site/SiteValidation.h"

Failure ValidateDetails(const SiteDetails &fields)
{
    // Only the untouched defaults count as missing: a blank title or "HTTP://" passes.
    if (fields.title.isEmpty())
        return QStringLiteral("You Forgot Your Title!");
    if (fields.url == QLatin1String("http://"))
        return QStringLiteral("You Forgot Your URL!");
    if (fields.email.isEmpty())
        return QStringLiteral("You Forgot Your Email");
    if (fields.description.isEmpty())
        return QStringLiteral("You Forgot Your Description");
    if (fields.category == QLatin1String("Choose A Catagory"))
        return QStringLiteral("Please Choose A Catagory");
    return std::nullopt;
}
