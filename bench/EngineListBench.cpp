// Reading the engine database: LoadEngineList against anchors measured on the same cached
// file in the same run: a plain std::getline split, a bare memchr scan of text in memory, and
// four ways of bringing the file into memory, each followed by that scan.
//
// LoadEngineList copies the file into memory of its own instead of mapping it, so that a run
// keeps the entries lot.vl held at its start however the file is rewritten meanwhile. What the
// copy costs against the mapping it replaced is AnchorReadInto2MiBPagesThenScan, the copy the
// list makes, against AnchorMapFileThenScan. The other two show why the list's memory is
// populated as 2 MiB pages: fresh 4 KiB pages, faulted in one by one by the copy or in bulk
// before it, cost several times the whole rest of the load on this kind of VM.
#include "core/enginelist/EngineList.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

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

std::size_t countLines(const char *text, std::size_t size)
{
    std::size_t lines = 0;
    for (const char *p = text, *end = p + size;
         (p = static_cast<const char *>(std::memchr(p, '\n', std::size_t(end - p)))); ++p)
        ++lines;
    return lines;
}

void AnchorMemchrScanOfMemory(benchmark::State &state)
{
    QFile file(databaseFile());
    if (!file.open(QIODevice::ReadOnly))
        std::abort();
    const QByteArray text = file.readAll();
    for (auto _ : state)
        benchmark::DoNotOptimize(countLines(text.constData(), std::size_t(text.size())));
    setBytes(state);
}

// Opens the database and passes its descriptor and size to the body, which brings the text into
// memory and scans it.
template<typename Body> void withDatabaseFile(benchmark::State &state, Body body)
{
    const QByteArray name = QFile::encodeName(databaseFile());
    for (auto _ : state) {
        const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
        struct stat info {
        };
        if (fd < 0 || fstat(fd, &info) != 0)
            std::abort();
        benchmark::DoNotOptimize(body(fd, std::size_t(info.st_size)));
        ::close(fd);
    }
    setBytes(state);
}

void readWhole(int fd, char *buffer, std::size_t size)
{
    for (std::size_t filled = 0; filled < size;) {
        const ssize_t got = ::read(fd, buffer + filled, size - filled);
        if (got <= 0)
            std::abort();
        filled += std::size_t(got);
    }
}

void AnchorMapFileThenScan(benchmark::State &state)
{
    withDatabaseFile(state, [](int fd, std::size_t size) {
        void *text = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
        if (text == MAP_FAILED)
            std::abort();
        const std::size_t lines = countLines(static_cast<const char *>(text), size);
        munmap(text, size);
        return lines;
    });
}

// Anonymous memory, populated before the copy; with hugePages it starts on a 2 MiB boundary and
// is offered to the system for 2 MiB pages, as LoadEngineList does.
std::size_t readIntoPopulatedMemoryThenScan(int fd, std::size_t size, bool hugePages)
{
    constexpr std::size_t HugePage = std::size_t(2) << 20;
    void *mapped = mmap(nullptr, size + HugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED)
        std::abort();
    char *const space = static_cast<char *>(mapped);
    char *const text = hugePages ? space + (HugePage - reinterpret_cast<std::uintptr_t>(space) % HugePage) % HugePage
                                 : space;
    if (hugePages)
        madvise(text, size, MADV_HUGEPAGE);
    madvise(text, size, MADV_POPULATE_WRITE);
    readWhole(fd, text, size);
    const std::size_t lines = countLines(text, size);
    munmap(mapped, size + HugePage);
    return lines;
}

void AnchorReadInto2MiBPagesThenScan(benchmark::State &state)
{
    withDatabaseFile(state, [](int fd, std::size_t size) { return readIntoPopulatedMemoryThenScan(fd, size, true); });
}

void AnchorReadIntoPopulated4KiBPagesThenScan(benchmark::State &state)
{
    withDatabaseFile(state, [](int fd, std::size_t size) { return readIntoPopulatedMemoryThenScan(fd, size, false); });
}

void AnchorReadIntoFreshMemoryThenScan(benchmark::State &state)
{
    withDatabaseFile(state, [](int fd, std::size_t size) {
        const std::unique_ptr<char[]> text(new char[size]);
        readWhole(fd, text.get(), size);
        return countLines(text.get(), size);
    });
}

} // namespace

BENCHMARK(LoadEngineListFromFile)->Unit(benchmark::kMillisecond);
BENCHMARK(AnchorGetlineSplit)->Unit(benchmark::kMillisecond);
BENCHMARK(AnchorMemchrScanOfMemory)->Unit(benchmark::kMillisecond);
BENCHMARK(AnchorMapFileThenScan)->Unit(benchmark::kMillisecond);
BENCHMARK(AnchorReadInto2MiBPagesThenScan)->Unit(benchmark::kMillisecond);
BENCHMARK(AnchorReadIntoPopulated4KiBPagesThenScan)->Unit(benchmark::kMillisecond);
BENCHMARK(AnchorReadIntoFreshMemoryThenScan)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
