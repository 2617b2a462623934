#pragma once

#include <QString>

// "Version 3.5.6": each part in plain decimal, without leading zeros or fixed width.
QString versionLabelText(int major, int minor, int revision);
