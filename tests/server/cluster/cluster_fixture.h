#pragma once
// A cluster on this machine for one test: a Redis server and pavoro-server nodes, each a child
// process on free loopback ports, in a temporary folder removed afterwards. Every wait is on a
// condition with a deadline.
#include <sys/types.h>

#include <chrono>
#include <cstdio>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace cluster_test {

// Polls `done` every 20 ms until it holds or `wait` passes.
bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds wait = std::chrono::seconds(10));

struct Process {
    pid_t Pid = -1;
    std::filesystem::path Log;  // its stderr
    FILE* Out = nullptr;        // its stdout, when read
    ~Process();
    void Kill(int signal);
    // Waits for the exit (up to `wait`): the exit code, or -1.
    int Wait(std::chrono::milliseconds wait = std::chrono::seconds(10));
    bool Running() const { return Pid > 0; }
    std::string LogText() const;
};

class Cluster {
public:
    explicit Cluster(const std::string& name);
    ~Cluster();

    std::filesystem::path Dir;
    uint16_t RedisPort = 0;

    // A database of its own on the test process's PostgreSQL; the nodes started afterwards keep
    // their players and games there.
    bool StartStore(std::string* error);
    std::string StoreUrl;
    bool StartRedis();
    void StopRedis();
    // Node `id` (1-based); its port, or 0 when it did not start. `extra` replaces the cluster's
    // options (a node started on its own); `NodeOptions` go to every node after them.
    uint16_t StartNode(int id, const std::vector<std::string>& extra = {});
    std::vector<std::string> NodeOptions;
    Process& Node(int id) { return *mNodes.at(static_cast<size_t>(id)); }
    uint16_t Port(int id) const { return mPorts.at(static_cast<size_t>(id)); }
    // Every node has heard every other one.
    bool WaitMeshed(int nodes);
    // A shell command's exit code (for redis-cli and the like), run with a time-out.
    static int Run(const std::string& command);

private:
    std::unique_ptr<Process> mRedis;
    std::vector<std::unique_ptr<Process>> mNodes;
    std::vector<uint16_t> mPorts;
};

// Starts `argv` with stderr (and stdout unless `stdoutPipe`) into `log`; -1 on failure.
pid_t Spawn(const std::vector<std::string>& argv, const std::filesystem::path& log, int* stdoutPipe = nullptr);

}  // namespace cluster_test
