#pragma once

#include <QtGlobal>

// The largest engine database the program takes in, downloaded or imported. A database is a
// list of addresses: a million of them fill some 50 MB, so anything larger is not one.
constexpr qint64 MaximumDatabaseBytes = qint64{64} * 1024 * 1024;
