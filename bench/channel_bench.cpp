// Hand-overs between threads over platform::channel, against two ping-pongs measured in the same
// run: a mutex with condition variables, and binary semaphores, the cost of two thread wake-ups
// per round trip. A summary of ratios follows Google Benchmark's own table.

#include "platform/channel.hpp"

#include <benchmark/benchmark.h>
#include <condition_variable>
#include <cstdio>
#include <map>
#include <mutex>
#include <semaphore>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <vector>

namespace {

constexpr int stop = -1;

// Each ping-pong has a pinging side, which sends a value and waits for it to come back, and an
// echoing side, run on a thread of its own until it echoes `stop`.
struct channel_ping_pong {
    platform::channel<int> there;
    platform::channel<int> back;

    void ping(int value) {
        there.send(value);
        benchmark::DoNotOptimize(back.receive());
    }
    void echo() {
        for (int value = 0; value != stop;) {
            value = there.receive();
            back.send(value);
        }
    }
};

struct mutex_cv_ping_pong {
    // One slot in each direction; a notification follows the unlock, the usual idiom.
    struct slot {
        std::condition_variable filled;
        int value = 0;
        bool full = false;
    };
    std::mutex lock;
    slot there;
    slot back;

    void put(slot& s, int value) {
        {
            const std::scoped_lock hold{lock};
            s.value = value;
            s.full = true;
        }
        s.filled.notify_one();
    }
    int take(slot& s) {
        std::unique_lock hold{lock};
        s.filled.wait(hold, [&] { return s.full; });
        s.full = false;
        return s.value;
    }
    void ping(int value) {
        put(there, value);
        benchmark::DoNotOptimize(take(back));
    }
    void echo() {
        for (int value = 0; value != stop;) {
            value = take(there);
            put(back, value);
        }
    }
};

struct semaphore_ping_pong {
    std::binary_semaphore there{0};
    std::binary_semaphore back{0};
    int value = 0;  // written before a release, read after the matching acquire

    void ping(int v) {
        value = v;
        there.release();
        back.acquire();
    }
    void echo() {
        for (int v = 0; v != stop;) {
            there.acquire();
            v = value;
            back.release();
        }
    }
};

// Context switches of the whole process so far: a thread that blocks and is woken makes one.
long context_switches() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_nvcsw + usage.ru_nivcsw;
}

template <class PingPong>
void round_trip(benchmark::State& state) {
    PingPong pair;
    std::thread echoing{[&] { pair.echo(); }};
    const long before = context_switches();
    for ([[maybe_unused]] auto _ : state) {
        pair.ping(1);
    }
    state.counters["switches"] =
        static_cast<double>(context_switches() - before) / static_cast<double>(state.iterations());
    pair.ping(stop);
    echoing.join();
}

// Four senders and four receivers on one channel, each thread making one hand-over per
// iteration; the sends and receives balance, so no thread is left waiting at the end.
platform::channel<int>& shared = *new platform::channel<int>;

void four_by_four(benchmark::State& state) {
    const int senders = state.threads() / 2;
    const bool sender = state.thread_index() < senders;
    const long before = context_switches();
    for ([[maybe_unused]] auto _ : state) {
        if (sender) {
            shared.send(1);
        } else {
            benchmark::DoNotOptimize(shared.receive());
        }
    }
    if (sender) {
        state.SetItemsProcessed(state.iterations());
    }
    if (state.thread_index() == 0) {
        // Counters are summed over the threads; this one is counted once, per hand-over.
        state.counters["switches"] = static_cast<double>(context_switches() - before) /
                                     static_cast<double>(state.iterations() * senders);
    }
}

constexpr int repetitions = 9;

BENCHMARK(round_trip<channel_ping_pong>)
    ->Name("round_trip/channel")
    ->UseRealTime()
    ->Repetitions(repetitions);
BENCHMARK(round_trip<mutex_cv_ping_pong>)
    ->Name("round_trip/mutex_cv")
    ->UseRealTime()
    ->Repetitions(repetitions);
BENCHMARK(round_trip<semaphore_ping_pong>)
    ->Name("round_trip/binary_semaphore")
    ->UseRealTime()
    ->Repetitions(repetitions);
BENCHMARK(four_by_four)
    ->Name("handover_4x4/channel")
    ->Threads(8)
    ->UseRealTime()
    ->Repetitions(repetitions);

// Keeps, for each benchmark, the medians of its repetitions: nanoseconds and context switches per
// round trip, or per hand-over for the 4 by 4 run.
class median_reporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> nanoseconds;
    std::map<std::string, double> switches;

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Aggregate || run.aggregate_name != "median") {
                continue;
            }
            const std::string& name = run.run_name.function_name;
            const auto items = run.counters.find("items_per_second");
            nanoseconds[name] = items != run.counters.end()
                                    ? 1e9 / items->second.value
                                    : run.GetAdjustedRealTime() * nanoseconds_per_unit(run);
            switches[name] = run.counters.at("switches");
        }
    }

private:
    static double nanoseconds_per_unit(const Run& run) {
        return benchmark::GetTimeUnitMultiplier(benchmark::kNanosecond) /
               benchmark::GetTimeUnitMultiplier(run.time_unit);
    }
};

void print_ratios(const median_reporter& medians) {
    std::printf("\nMedians of %d repetitions; %u hardware threads\n", repetitions,
                std::thread::hardware_concurrency());
    std::printf("%-28s %9s %9s\n", "", "ns", "switches");
    for (const auto& [name, nanoseconds] : medians.nanoseconds) {
        std::printf("%-28s %9.0f %9.2f\n", name.c_str(), nanoseconds, medians.switches.at(name));
    }
    const auto ns = [&](const char* name) {
        const auto found = medians.nanoseconds.find(name);
        return found != medians.nanoseconds.end() ? found->second : 0.0;
    };
    const double channel = ns("round_trip/channel");
    const double mutex_cv = ns("round_trip/mutex_cv");
    const double semaphore = ns("round_trip/binary_semaphore");
    const double handover = ns("handover_4x4/channel");
    if (channel > 0 && mutex_cv > 0) {
        std::printf("channel / mutex_cv          %6.2f  (target <= 1.5)\n", channel / mutex_cv);
    }
    if (channel > 0 && semaphore > 0) {
        std::printf("channel / binary_semaphore  %6.2f  (aim 1)\n", channel / semaphore);
    }
    if (handover > 0 && mutex_cv > 0) {
        // A mutex_cv round trip is two thread wake-ups.
        std::printf("4x4 hand-over / (mutex_cv / 2) %6.2f\n", handover / (mutex_cv / 2));
    }
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    median_reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    print_ratios(reporter);
}
