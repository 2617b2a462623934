#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

// The seconds field of the Settings dialog and the text it is stored as under "timeout".
namespace TimeoutField {

// The field's text as a signed 16-bit number of seconds. Blanks around it and leading zeros
// do not count; a fraction is rounded to the nearest whole number, a half to the even
// neighbour. Empty text, anything that is not a plain decimal number and results outside
// -32768 to 32767 give nothing.
std::optional<qint16> toSeconds(const QString &text);

// What the field shows for the stored text: the text itself, whatever it holds (a hand-edited
// store may hold anything), or "30" when it is empty.
QString fieldText(const QString &stored);

// How many characters the field takes by typing. A longer stored text still opens whole, so
// that "Apply" after changing only the proxy keeps it.
constexpr int TypedLength = 2;

// Plain decimal: a minus sign when negative, no leading zeros or blanks.
QString storedText(int seconds);

// Tells the user what the field accepts when toSeconds gives nothing.
QString acceptedInput();

} // namespace TimeoutField
