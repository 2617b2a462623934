#pragma once

#include <QIcon>

// The program's own icon, compiled into the executable.
QIcon programIcon();
