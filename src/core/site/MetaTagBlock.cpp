/*
 * Builds the meta tag text by formatting one tag per value and joining the tags with fixed comment
 * lines.
 */
#include "core/site/MetaTagBlock.h"

#include <QStringList>

namespace {

QString metaTag(const QString &name, const QString &content)
{
    // Both values go in through one arg call, which fills the places in a single pass; with
    // chained calls, a "%2" inside the first value would be replaced too.
    return QStringLiteral("<meta name=\"%1\" content=\"%2\">").arg(name, content.toHtmlEscaped());
}

} // namespace

QString buildMetaTagBlock(const QString &title, const QString &keywords, const QString &description)
{
    return QStringList{
        QStringLiteral("<!-- These meta tags are made with Meta Tag Builder by Velocast -->"),
        QStringLiteral("<!-- Place this between the <head> and </head> tags -->"),
        QStringLiteral("<!-- Start of Meta Tag Generation -->"),
        metaTag(QStringLiteral("title"), title),
        metaTag(QStringLiteral("keywords"), keywords),
        metaTag(QStringLiteral("description"), description),
        QStringLiteral("<!-- End of Meta Tag Generation -->"),
    }
        .join(QStringLiteral("\r\n"));
}
