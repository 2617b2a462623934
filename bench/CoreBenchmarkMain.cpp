#include <benchmark/benchmark.h>

#include <QCoreApplication>

// The entry point of the benchmarks of the core: Qt's objects want an application to exist.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
