#pragma once

#include <QString>

// The block of HTML meta tags that the meta tag builder shows for copying: seven lines joined
// by CR LF, without a line end after the last. The three values go into the content
// attributes with &, <, > and " written as character references, so that any text the user
// types leaves the tags intact; nothing else is changed and empty values stay empty.
QString buildMetaTagBlock(const QString &title, const QString &keywords, const QString &description);
