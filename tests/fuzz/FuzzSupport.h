#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cstdio>
#include <cstdlib>

// A property that every input must keep. Aborting lets libFuzzer save the input that broke it.
inline void fuzzCheck(bool holds, const char *property)
{
    if (holds)
        return;
    std::fprintf(stderr, "fuzz check failed: %s\n", property);
    std::abort();
}

// Writes the input as a new file. Truncating and rewriting the old one would make ext4 flush
// it to disk on close, its guard for files replaced in place, and cost a disk write per input.
inline void writeInputFile(const QString &path, const QByteArray &bytes)
{
    QFile::remove(path);
    QFile file(path);
    fuzzCheck(file.open(QIODevice::WriteOnly | QIODevice::NewOnly) && file.write(bytes) == bytes.size(),
              "writing the input file");
}
