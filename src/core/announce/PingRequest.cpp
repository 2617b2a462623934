/*
 * Builds the parameter lists of the two ping calls and checks the request, giving the first reason
 * it cannot be sent.
 */
#include "core/announce/PingRequest.h"

#include "core/net/WebAddress.h"

QStringList PingRequest::extendedParameters() const
{
    // The parameters go by position, so a missing page is filled with the site's address instead
    // of being left out. The feed comes last and can be dropped without shifting the others.
    QStringList parameters{name, url, changedPage.isEmpty() ? url : changedPage};
    if (!feed.isEmpty())
        parameters.append(feed);
    return parameters;
}

QStringList PingRequest::plainParameters() const
{
    return {name, url};
}

Failure PingRequest::problem() const
{
    if (name.trimmed().isEmpty())
        return QStringLiteral("The site needs a name.");
    if (!WebAddress::isWebAddress(url))
        return QStringLiteral("The site's address must begin with http:// or https://.");
    if (!changedPage.isEmpty() && !WebAddress::isWebAddress(changedPage))
        return QStringLiteral("The changed page's address must begin with http:// or https://.");
    if (!feed.isEmpty() && !WebAddress::isWebAddress(feed))
        return QStringLiteral("The feed's address must begin with http:// or https://.");
    return std::nullopt;
}
