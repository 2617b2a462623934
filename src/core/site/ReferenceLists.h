#pragma once

#include <QStringList>

// The fixed rows that the main window's three drop-down fields offer. They only offer
// values: each field accepts any typed text, and nothing looks a value up in these lists.
namespace ReferenceLists {

const QStringList &categories();
const QStringList &states();
const QStringList &countries();

} // namespace ReferenceLists
