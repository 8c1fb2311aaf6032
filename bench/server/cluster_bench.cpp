// Tables of two humans at a move every 100 ms, on real pavoro-server processes: one node alone
// (its SQLite file), one node on PostgreSQL, and 1 and 3 nodes of a cluster (PostgreSQL and
// Redis) with the two players of a table on different nodes when there are several. Every
// process has cores of its own, so that the setups compare cores against cores: each node one
// core, PostgreSQL and Redis one, the load two (its own CPU is printed, to show it is not what
// sets the pace). For each setup the most tables held at p99 <= 10 ms (a move's send to its echo)
// is searched by doubling and then halving the gap, each step on fresh processes. Across nodes it
// also prints how long a move takes to reach the opponent on another node against the mover's
// own echo on the table's node, for the same moves.
//   bench_cluster [--seconds S] [--first N] [--setups 0,1,2,3] [--tables N] [--perf DIR] [--redis-core C]
//                 [--load-cores A,B]
// --tables plays that one count (no search); --perf records each node with `perf record -g`
// while measuring, into DIR/SETUP-TABLES-nodeN.data, and the store's core into ...-store.data.
// --redis-core gives Redis a core of its own (taken from the load's, then named with --load-cores).
#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/server/paced_load.h"
#include "tests/kit/postgres_server.h"
#include "tests/server/cluster/cluster_fixture.h"

using namespace cluster_test;

namespace {

constexpr double kGoalMs = 10;
constexpr int kMaxTables = 8000;  // two connections each, within a process's descriptors
constexpr int kMaxMoves = 120;    // a 12 s game, so that game ends reach the store all along
// The measurement cores: a node each, PostgreSQL and Redis together, the load's two threads.
constexpr int kNodeCores[] = {0, 1, 2};
constexpr int kStoreCore = 3;
int gRedisCore = kStoreCore;
std::vector<int> gLoadCores = {4, 5};

struct Setup {
    const char* Name;
    int Nodes;
    bool Cluster;
    bool Postgres;
};
constexpr Setup kSetups[] = {
    {"1 node, SQLite", 1, false, false},
    {"1 node, PostgreSQL", 1, false, true},
    {"1 node of a cluster", 1, true, true},
    {"3 nodes of a cluster", 3, true, true},
};

// This thread (and what it starts from now on) on these cores only.
void PinSelf(const std::vector<int>& cores) {
    cpu_set_t set;
    CPU_ZERO(&set);
    for (int c : cores) CPU_SET(c, &set);
    sched_setaffinity(0, sizeof set, &set);
}

// CPU seconds a process has used (user and system).
double ProcessCpu(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t close = text.rfind(')');
    if (close == std::string::npos) return 0;
    std::istringstream fields(text.substr(close + 2));
    std::string skip;
    for (int i = 3; i < 14; ++i) fields >> skip;
    double user = 0, system = 0;
    fields >> user >> system;
    return (user + system) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// A core's busy and total time so far (ticks), from /proc/stat.
std::pair<double, double> CoreTicks(int core) {
    std::ifstream in("/proc/stat");
    const std::string want = "cpu" + std::to_string(core);
    for (std::string line; std::getline(in, line);) {
        std::istringstream f(line);
        std::string name;
        f >> name;
        if (name != want) continue;
        double v[8] = {};
        for (double& x : v) f >> x;
        const double idle = v[3] + v[4];
        double total = 0;
        for (double x : v) total += x;
        return {total - idle, total};
    }
    return {0, 0};
}

struct Step {
    PacedLoadResult Load;
    std::vector<double> NodeCores;  // CPU of each node while measuring, in cores
    double StoreCoreBusy = 0;       // the store's core, busy share (whatever ran there)
    bool Started = true;
    std::string Why;
};

bool Held(const Step& s, int tables) {
    return s.Started && s.Load.Errors == 0 && s.Load.TablesPlaying == tables && s.Load.Moves > 0 &&
           s.Load.P99Ms <= kGoalMs;
}

Step RunStep(const Setup& s, int tables, double seconds, int serial, const std::string& perfDir) {
    Step step;
    Cluster c("bench" + std::to_string(serial));
    std::string error;
    PinSelf({kStoreCore});
    if (s.Postgres && !c.StartStore(&error)) {
        step.Started = false;
        step.Why = "no PostgreSQL: " + error;
        return step;
    }
    PinSelf({gRedisCore});
    if (s.Cluster && !c.StartRedis()) {
        step.Started = false;
        step.Why = "no Redis";
        return step;
    }
    PacedLoadOptions load;
    for (int n = 1; n <= s.Nodes; ++n) {
        std::vector<std::string> args{"--max-connections", "100000", "--no-address-limits",
                                      "--max-moves", std::to_string(kMaxMoves)};
        if (s.Cluster)
            args.insert(args.end(), {"--cluster", "redis://127.0.0.1:" + std::to_string(c.RedisPort), "--node-id",
                                     std::to_string(n)});
        PinSelf({kNodeCores[n - 1]});
        const uint16_t port = c.StartNode(n, args);
        if (!port) {
            step.Started = false;
            step.Why = "node " + std::to_string(n) + " did not start: " + c.Node(n).LogText();
            return step;
        }
        load.Ports.push_back(port);
    }
    PinSelf(gLoadCores);
    if (s.Cluster && s.Nodes > 1 && !c.WaitMeshed(s.Nodes)) {
        step.Started = false;
        step.Why = "the nodes did not hear each other";
        return step;
    }
    load.Tables = tables;
    load.MaxMoves = kMaxMoves;
    load.WarmSeconds = 2;
    load.MeasureSeconds = seconds;
    load.Threads = static_cast<int>(gLoadCores.size());
    load.Cpus = gLoadCores;
    std::vector<double> cpuAt;
    std::pair<double, double> storeAt;
    std::vector<pid_t> perf;
    load.OnMeasure = [&](bool start) {
        if (start) {
            for (int n = 1; n <= s.Nodes; ++n) cpuAt.push_back(ProcessCpu(c.Node(n).Pid));
            storeAt = CoreTicks(kStoreCore);
            if (perfDir.empty()) return;
            // perf on the load's cores, so that it takes nothing from the node it watches.
            for (int n = 1; n <= s.Nodes; ++n) {
                const std::string out = perfDir + "/" + std::to_string(s.Nodes) + (s.Cluster ? "c" : "") +
                                        (s.Postgres ? "pg" : "sqlite") + "-" + std::to_string(tables) + "-node" +
                                        std::to_string(n) + ".data";
                const pid_t pid = fork();
                if (pid == 0) {
                    execlp("perf", "perf", "record", "-q", "-g", "-o", out.c_str(), "-p",
                           std::to_string(c.Node(n).Pid).c_str(), nullptr);
                    _exit(127);
                }
                perf.push_back(pid);
            }
            // And the store's core as a whole (PostgreSQL and Redis).
            const std::string out = perfDir + "/" + std::to_string(s.Nodes) + (s.Cluster ? "c" : "") +
                                    (s.Postgres ? "pg" : "sqlite") + "-" + std::to_string(tables) + "-store.data";
            const pid_t pid = fork();
            if (pid == 0) {
                execlp("perf", "perf", "record", "-q", "-g", "-o", out.c_str(), "-C",
                       std::to_string(kStoreCore).c_str(), nullptr);
                _exit(127);
            }
            perf.push_back(pid);
            return;
        }
        for (int n = 1; n <= s.Nodes; ++n)
            step.NodeCores.push_back((ProcessCpu(c.Node(n).Pid) - cpuAt[static_cast<size_t>(n - 1)]) / seconds);
        const auto storeNow = CoreTicks(kStoreCore);
        if (storeNow.second > storeAt.second)
            step.StoreCoreBusy = (storeNow.first - storeAt.first) / (storeNow.second - storeAt.second);
        for (pid_t p : perf) {
            ::kill(p, SIGINT);
            int status = 0;
            waitpid(p, &status, 0);
        }
    };
    step.Load = RunPacedLoad(load);
    return step;
}

void PrintStep(const Setup& s, int tables, const Step& st) {
    if (!st.Started) {
        std::printf("%-22s %6d  did not start: %s\n", s.Name, tables, st.Why.c_str());
        return;
    }
    const PacedLoadResult& r = st.Load;
    std::string nodes;
    for (double c : st.NodeCores) {
        char one[16];
        std::snprintf(one, sizeof one, nodes.empty() ? "%.2f" : ",%.2f", c);
        nodes += one;
    }
    std::printf("%-22s %6d %6.2f %6.2f %6.2f %6.2f %6.2f %6.2f  %-14s %5.2f %5.2f %5.2f %4d%s\n", s.Name, tables,
                r.P50Ms, r.P99Ms, r.OwnerEcho.P99Ms, r.Opponent.P99Ms, r.Relayed.P50Ms, r.Relayed.P99Ms,
                nodes.c_str(), st.StoreCoreBusy, r.LoadCores, r.BusiestLoadThread,
                r.Errors + (tables - r.TablesPlaying), Held(st, tables) ? "  held" : "");
    if (r.Errors) std::printf("    first error: %s\n", r.Error.c_str());
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    double seconds = 5;
    int first = 250, fixed = 0;
    std::vector<int> which = {0, 1, 2, 3};
    std::string perfDir;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string a = argv[i], v = argv[i + 1];
        if (a == "--seconds") seconds = std::atof(v.c_str());
        else if (a == "--first") first = std::max(1, std::atoi(v.c_str()));
        else if (a == "--tables") fixed = std::atoi(v.c_str());
        else if (a == "--perf") perfDir = v;
        else if (a == "--redis-core") gRedisCore = std::atoi(v.c_str());
        else if (a == "--load-cores") {
            gLoadCores.clear();
            std::stringstream ss(v);
            for (std::string part; std::getline(ss, part, ',');) gLoadCores.push_back(std::atoi(part.c_str()));
        }
        else if (a == "--setups") {
            which.clear();
            std::stringstream ss(v);
            for (std::string part; std::getline(ss, part, ',');)
                if (int k = std::atoi(part.c_str()); k >= 0 && k < 4) which.push_back(k);
        } else {
            std::fprintf(stderr, "unknown option %s\n", a.c_str());
            return 2;
        }
    }
    // PostgreSQL on the store's core from its start: its backends are forked from it.
    PinSelf({kStoreCore});
    std::string error;
    if (!testkit::SharedPostgres(&error)) std::fprintf(stderr, "no PostgreSQL: %s\n", error.c_str());
    std::string load;
    for (int c : gLoadCores) {
        if (!load.empty()) load += ',';
        load += std::to_string(c);
    }
    std::printf("cores: nodes 0,1,2 (one each), PostgreSQL %d, Redis %d, load %s (a thread each); %.0f s measured "
                "per step after 2 s of play, games drawn at %d moves\n",
                kStoreCore, gRedisCore, load.c_str(), seconds, kMaxMoves);
    std::printf("%-22s %6s %6s %6s %6s %6s %6s %6s  %-14s %5s %5s %5s %4s\n", "setup", "tables", "p50", "p99",
                "own99", "opp99", "rly50", "rly99", "node cores", "store", "load", "ldmax", "lost");
    int held[4] = {}, serial = 0;
    Step best[4];
    for (int k : which) {
        const Setup& s = kSetups[k];
        if (fixed > 0) {
            Step st = RunStep(s, fixed, seconds, ++serial, perfDir);
            PrintStep(s, fixed, st);
            if (Held(st, fixed)) held[k] = fixed, best[k] = st;
            continue;
        }
        // Doubling until a count is not held, then halving the gap down to about 6 %.
        int lo = 0, hi = 0, n = first;
        while (n > 0 && n <= kMaxTables) {
            Step st = RunStep(s, n, seconds, ++serial, perfDir);
            PrintStep(s, n, st);
            if (!st.Started) break;
            if (Held(st, n)) {
                lo = n;
                best[k] = st;
            } else {
                hi = n;
            }
            if (hi == 0) {
                n *= 2;
                continue;
            }
            if (hi - lo <= std::max(first / 10, lo / 16)) break;
            n = (lo + hi) / 2;
        }
        held[k] = lo;
    }
    std::printf("\ntables held at p99 <= %.0f ms:\n", kGoalMs);
    for (int k : which) std::printf("  %-22s %d\n", kSetups[k].Name, held[k]);
    if (held[0] > 0 && held[1] > 0)
        std::printf("PostgreSQL / SQLite, one node: %.2f (goal >= 0.90)\n", static_cast<double>(held[1]) / held[0]);
    if (held[2] > 0 && held[3] > 0)
        std::printf("3 nodes / 1 node of a cluster: %.2f (goal >= 2.7)\n", static_cast<double>(held[3]) / held[2]);
    if (held[0] > 0 && held[3] > 0)
        std::printf("3 nodes / 1 node on SQLite: %.2f\n", static_cast<double>(held[3]) / held[0]);
    if (held[3] > 0) {
        const PacedLoadResult& r = best[3].Load;
        std::printf("3 nodes at %d tables, the table's own player's moves: echo on its node p50 %.2f p99 %.2f ms, "
                    "at the opponent on another node p50 %.2f p99 %.2f ms: the relay adds %.2f ms at p99 "
                    "(goal <= 5)\n",
                    held[3], r.OwnerEcho.P50Ms, r.OwnerEcho.P99Ms, r.Relayed.P50Ms, r.Relayed.P99Ms,
                    r.Relayed.P99Ms - r.OwnerEcho.P99Ms);
    }
    return 0;
}
