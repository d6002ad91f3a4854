// Measures the library beside the bare database engines; see scripts/bench.

#include <fmt/core.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <map>

#include "BareEngine.h"
#include "Measurements.h"
#include "Timing.h"
#include "alarmstore/outside/tracelib/Trace.h"

namespace Kofafm::bench {
namespace {

struct Plan {
    long alarms;
    long manyAlarms;
    long renamedAmong;  ///< how many alarms there are when an element is renamed
    int rounds;
    int roundsAtScale;
};

constexpr Plan kFullPlan{50'000, 500'000, 150'000, 15, 3};
// 10,000 is the least that measureAtScale can take: its five samples use ten neighbouring offsets,
// with a stride of a thousandth of the count.
constexpr Plan kTinyPlan{10'000, 20'000, 20'000, 1, 1};
constexpr int kThreads = 4;

/// Runs `measure` in a child process and answers its result, which is plain data.
template <class Measure>
auto inOwnProcess(Measure measure) {
    // The bytes of the result go through the pipe as they are, so its type may hold no pointers,
    // strings or vectors.
    decltype(measure()) result{};
    int channel[2];
    require(pipe(channel) == 0, "no pipe");
    // The child works on a copy of this process, in which no current-alarm manager has been
    // created; whatever it builds in memory ends with it.
    const pid_t child = fork();
    if (child == 0) {
        try {
            result = measure();
            // _exit leaves without running exit handlers or flushing the streams copied from the
            // parent. The locals of `measure` are already destroyed by then.
            _exit(write(channel[1], &result, sizeof result) == sizeof result ? EXIT_SUCCESS : EXIT_FAILURE);
        } catch (const std::exception& error) {
            std::cerr << error.what() << '\n';
            _exit(EXIT_FAILURE);
        }
    }
    // While this end stayed open, read would never see the end of the pipe if the child died
    // without an answer.
    close(channel[1]);
    const bool answered = read(channel[0], &result, sizeof result) == sizeof result;
    close(channel[0]);
    // The pipe is closed and the child reaped before the check, so that a throw leaves neither
    // behind.
    waitpid(child, nullptr, 0);
    require(answered, "a measurement failed");
    return result;
}

/// The values of all rounds, by what was measured, in the order in which each first came.
class Samples {
public:
    void add(const std::string& name, double value) {
        if (!m_values.contains(name)) {
            m_names.push_back(name);
        }
        m_values[name].push_back(value);
    }

    const std::vector<std::string>& names() const { return m_names; }
    // Throws for a name that was never added; a known one has at least one value, as median needs.
    double medianOf(const std::string& name) const { return median(m_values.at(name)); }

private:
    // The map sorts by name, so the order of arrival is kept separately.
    std::vector<std::string> m_names;
    std::map<std::string, std::vector<double>> m_values;
};

/// Each ratio is taken within its round, so that both sides meet the machine in the same mood.
class Benchmark {
public:
    explicit Benchmark(const Plan& plan) : m_plan(plan) {}

    void run(BareEngine& engine) {
        std::cerr << "Measuring on " << engine.name() << " ...\n";
        for (int round = 0; round < m_plan.rounds; ++round) {
            compareWithBare(engine);
        }
        for (int round = 0; round < m_plan.roundsAtScale; ++round) {
            compareScales(engine);
        }
        engine.reset();
    }

    void print() const {
        for (const std::string& name : m_rates.names()) {
            fmt::print("{:>12.0f}  {}\n", m_rates.medianOf(name), name);
        }
        fmt::print("\n");
        // Groups by figure, so that store_ratio_sqlite and store_ratio_postgresql stand together.
        // A figure whose beginning is missing from this list is not printed.
        for (const char* figure : {"intake_ratio", "store_ratio", "life_ratio", "load_ratio", "intake_growth",
                                   "update_growth", "threads_ratio", "bytes_per_alarm", "rename_ms"}) {
            for (const std::string& name : m_figures.names()) {
                if (name.starts_with(figure)) {
                    fmt::print("{} {:.2f}\n", name, m_figures.medianOf(name));
                }
            }
        }
    }

private:
    /// Intake and memory do not depend on the engine, and are taken beside SQLite only.
    static bool isReference(const BareEngine& engine) { return engine.name() == "sqlite"; }

    template <class Measure, class... Arguments>
    static auto onEmptyDatabase(BareEngine& engine, Measure measure, Arguments... arguments) {
        // The reset happens in the parent before the fork, and the filled database stays behind
        // for the caller's next measurements.
        engine.reset();
        return inOwnProcess([&] { return measure(engine.connectionString(), arguments...); });
    }

    // Fits only work over m_plan.alarms alarms: 50,000 in 0.5 seconds give 100,000 a second. The
    // ratios are built from the returned value.
    double rate(const std::string& name, double seconds) {
        const double perSecond = static_cast<double>(m_plan.alarms) / seconds;
        m_rates.add(name, perSecond);
        return perSecond;
    }

    void compareWithBare(BareEngine& engine) {
        const std::string name = engine.name();
        // The next three measurements use the database that this one fills, so the order matters:
        // timeStartUp loads the rows, timeReading reads them, and timeInserting, which deletes and
        // rewrites them, comes last. timeWholeLife then starts from empty again.
        const Filling filling = onEmptyDatabase(engine, timeFilling, m_plan.alarms, 1);
        const StartUp startUp =
            inOwnProcess([&] { return timeStartUp(engine.connectionString(), m_plan.alarms); });
        const double bareReads =
            rate("bare rows read/s, " + name, inOwnProcess([&] { return engine.timeReading(); }));
        const double bareInserts =
            rate("bare inserts/s, " + name, inOwnProcess([&] { return engine.timeInserting(); }));
        const double life = onEmptyDatabase(engine, timeWholeLife, m_plan.alarms);

        // Rates are divided, not times, so a ratio above 1 means that the library is faster than
        // the bare engine.
        m_figures.add("load_ratio_" + name, rate("alarms loaded/s, " + name, startUp.load) / bareReads);
        rate("alarms loaded/s, counting the start of the platform too, " + name,
             startUp.platform + startUp.load);
        m_figures.add("store_ratio_" + name,
                      rate("new alarms stored/s, " + name, filling.store) / bareInserts);
        m_figures.add("life_ratio_" + name, rate("whole lives/s, " + name, life) / bareInserts);
        if (isReference(engine)) {
            const double alone = rate("faults taken in/s, one thread", filling.intake);
            const double together =
                rate("faults taken in/s, four threads",
                     onEmptyDatabase(engine, timeFilling, m_plan.alarms, kThreads).intake);
            m_figures.add("intake_ratio", alone / bareInserts);
            m_figures.add("threads_ratio", together / alone);
        }
    }

    void compareScales(BareEngine& engine) {
        const AtScale few = measureWith(engine, m_plan.alarms);
        const AtScale many = measureWith(engine, m_plan.manyAlarms);
        // Many over few: 0.06 s against 0.05 s gives 1.2, and 1 means that the cost does not grow
        // with the table.
        m_figures.add("update_growth_" + engine.name(), many.update / few.update);
        m_figures.add("rename_ms_" + engine.name(),
                      1000 * onEmptyDatabase(engine, timeRename, m_plan.renamedAmong));
        if (isReference(engine)) {
            m_figures.add("intake_growth", many.secondsPerFault / few.secondsPerFault);
            m_figures.add("bytes_per_alarm", many.bytesPerAlarm);
        }
    }

    AtScale measureWith(BareEngine& engine, long alarms) {
        const AtScale costs = onEmptyDatabase(engine, measureAtScale, alarms);
        // One store carries 1000 acknowledgements and 1000 removals; 0.05 s for one gives 20 a
        // second.
        m_rates.add(fmt::format("stores of 2000 updates/s with {} rows, {}", alarms, engine.name()),
                    1 / costs.update);
        if (isReference(engine)) {
            m_rates.add(fmt::format("faults taken in/s with {} in memory", alarms),
                        1 / costs.secondsPerFault);
            m_rates.add(fmt::format("bytes an alarm with {} in memory", alarms), costs.bytesPerAlarm);
        }
        return costs;
    }

    const Plan m_plan;
    // Both collections gather values over the runs of both engines, so print comes after the last
    // run.
    Samples m_rates;
    Samples m_figures;
};

}  // namespace
}  // namespace Kofafm::bench

int main(int argc, char** argv) {
    using namespace Kofafm::bench;
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    const bool isTiny = arguments.size() == 3 && arguments[2] == "--tiny";
    if (arguments.size() != 2 && !isTiny) {
        std::cerr << "usage: alarmstore_bench FOLDER POSTGRESQL-URI [--tiny]\n";
        return EXIT_FAILURE;
    }
    try {
        const std::filesystem::path folder = arguments[0];
        Kofafm::TraceClient::writeToFile(folder / "trace.log");
        Benchmark benchmark(isTiny ? kTinyPlan : kFullPlan);
        // The temporary engine lives until the end of the full expression, and so for the whole
        // run.
        benchmark.run(*bareSQLite(folder));
        benchmark.run(*barePostgreSQL(arguments[1]));
        benchmark.print();
    } catch (const std::exception& error) {
        // One failed measurement ends the program before print, so no figures come out at all.
        std::cerr << error.what() << '\n';
        return EXIT_FAILURE;
    }
}
