// What the client's program runs cost, against the machine's floor: one run
// and a wave of four runs of a trivial program through the helper runner
// (the way the client runs its helper), beside the floor, the same program
// started with posix_spawn and reaped with nothing else around it; rounds
// interleaved, medians with their spread. Before measuring, the process
// grows to about a connected client's resident size (small blocks, written
// to), since a start made by fork costs with the size of the process that
// forks.
// Usage: bench_programwave [ROUNDS] [MEGABYTES] [PROGRAM]   (defaults: 41, 70, /bin/true)
#include "system/StelvaneRunner.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <spawn.h>
#include <sys/wait.h>
#include <vector>

extern char **environ;

namespace {

double floorMs(const QByteArray &program)
{
    QElapsedTimer clock;
    clock.start();
    char *const argv[] = {const_cast<char *>(program.constData()), nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, program.constData(), nullptr, nullptr, argv, environ) == 0) {
        int status = 0;
        waitpid(pid, &status, 0);
    }
    return double(clock.nsecsElapsed()) / 1e6;
}

double waveMs(StelvaneRunner &runner, int runs)
{
    QElapsedTimer clock;
    clock.start();
    QList<QStringList> arguments;
    for (int i = 0; i < runs; ++i)
        arguments << QStringList {QStringLiteral("run")};
    runner.executeTogether(arguments, false);
    return double(clock.nsecsElapsed()) / 1e6;
}

struct Spread
{
    double low, median, high;
};

Spread spread(std::vector<double> samples)
{
    std::sort(samples.begin(), samples.end());
    const size_t n = samples.size();
    return {samples[n / 10], samples[n / 2], samples[n - 1 - n / 10]};
}

void print(const char *label, const Spread &s, double floor)
{
    std::printf("  %-28s %6.2f ms (%.2f-%.2f) = %5.1f floors\n", label, s.median, s.low, s.high, s.median / floor);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 41;
    const int megabytes = argc > 2 ? std::atoi(argv[2]) : 70;
    const QByteArray program = argc > 3 ? QByteArray(argv[3]) : QByteArray("/bin/true");

    constexpr size_t Block = 4096;
    std::vector<std::unique_ptr<char[]>> ballast;
    for (size_t i = 0; i < size_t(megabytes) * 1024 * 1024 / Block; ++i) {
        ballast.emplace_back(new char[Block]);
        std::memset(ballast.back().get(), int(i), Block);
    }

    StelvaneRunner runner(QString::fromLocal8Bit(program), StelvaneRunner::Timeouts());
    std::vector<double> floors, singles, waves;
    waveMs(runner, 4); // warm-up
    for (int round = 0; round < rounds; ++round) {
        floors.push_back(floorMs(program));
        singles.push_back(waveMs(runner, 1));
        waves.push_back(waveMs(runner, 4));
    }
    const Spread floor = spread(floors);
    const Spread single = spread(singles);
    const Spread wave = spread(waves);
    std::printf("%s from a process of %d MB more, %d rounds (medians, 10%%-90%%)\n", program.constData(), megabytes,
                rounds);
    print("floor (posix_spawn, waitpid)", floor, floor.median);
    print("one run", single, floor.median);
    print("wave of four runs", wave, floor.median);
    std::printf("  wave of four / one run: %.2f\n", wave.median / single.median);
    return 0;
}
