#pragma once

#include <QString>

// Where the engine database lot.vl lives: the application folder joined with "lot.vl".
QString DatabaseFilePath();
