// Runs Google Benchmark inside a core application object (termsim is started
// as a process; the control host finds its registry beside the executable).
#include <QCoreApplication>
#include <benchmark/benchmark.h>
#include <csignal>

int main(int argc, char** argv) {
    std::signal(SIGPIPE, SIG_IGN);
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
