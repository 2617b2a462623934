#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

// The 8-bit text of submission files. Files from the original Windows program are
// Windows-1252; files from here are Windows-1252 whenever that keeps every character,
// and UTF-8 otherwise, so that nothing typed is ever lost. Neither carries a byte-order mark.
namespace CodePage {

// UTF-8 when the bytes are valid UTF-8 (a leading byte-order mark is dropped), otherwise
// Windows-1252, which decodes every byte.
QString decode(QByteArrayView bytes);

// Windows-1252 when every character fits and the bytes read back as Windows-1252,
// otherwise UTF-8. Plain ASCII gives the same bytes either way.
QByteArray encode(QStringView text);

} // namespace CodePage
