// Reading the engine database: LoadEngineList against two anchors measured on the same
// cached file in the same run, a plain std::getline split and a bare memchr scan.
#include "core/submission/EngineList.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr int Lines = 1'000'000;

const QString &databaseFile()
{
    static QTemporaryDir folder;
    static const QString path = [] {
        const QString file = folder.filePath(QStringLiteral("lot.vl"));
        QFile out(file);
        if (!out.open(QIODevice::WriteOnly))
            std::abort();
        QByteArray text;
        for (int i = 0; i < Lines; ++i)
            text += "http://127.0." + QByteArray::number(i / 250 % 250) + "." + QByteArray::number(i % 250 + 1)
                    + ":8480/ffa/" + QByteArray::number(i) + "/links.cgi\r\n";
        out.write(text);
        return file;
    }();
    return path;
}

void setBytes(benchmark::State &state)
{
    state.SetBytesProcessed(state.iterations() * QFile(databaseFile()).size());
}

void LoadEngineListFromFile(benchmark::State &state)
{
    databaseFile();
    qsizetype memory = 0;
    for (auto _ : state) {
        const auto list = LoadEngineList(databaseFile());
        if (!list || list->size() != Lines)
            state.SkipWithError("wrong entry count");
        memory = list->memoryUsed();
        benchmark::DoNotOptimize(list);
    }
    setBytes(state);
    state.counters["list_bytes_per_file_byte"] = double(memory) / double(QFile(databaseFile()).size());
}

void AnchorGetlineSplit(benchmark::State &state)
{
    databaseFile();
    for (auto _ : state) {
        std::ifstream in(databaseFile().toStdString(), std::ios::binary);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) {
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            lines.push_back(std::move(line));
        }
        benchmark::DoNotOptimize(lines);
    }
    setBytes(state);
}

void AnchorMemchrScanOfMemory(benchmark::State &state)
{
    QFile file(databaseFile());
    if (!file.open(QIODevice::ReadOnly))
        std::abort();
    const QByteArray text = file.readAll();
    for (auto _ : state) {
        std::size_t lines = 0;
        for (const char *p = text.constData(), *end = p + text.size();
             (p = static_cast<const char *>(std::memchr(p, '\n', std::size_t(end - p)))); ++p)
            ++lines;
        benchmark::DoNotOptimize(lines);
    }
    setBytes(state);
}

} // namespace

BENCHMARK(LoadEngineListFromFile)->Unit(benchmark::kMillisecond);
BENCHMARK(AnchorGetlineSplit)->Unit(benchmark::kMillisecond);
BENCHMARK(AnchorMemchrScanOfMemory)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
