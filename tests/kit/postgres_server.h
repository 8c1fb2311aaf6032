#pragma once
// A real PostgreSQL for tests: initialised in a temporary folder of its own, listening on a free
// loopback port (and a socket in that folder), stopped and removed again by the destructor. Tests
// of the store and of the cluster share it; several test processes may each run one at once.
// Under root the server runs as the "postgres" user, as initdb demands. A machine without
// PostgreSQL fails the start with a clear message (./test installs it) rather than skipping.
#include <sys/types.h>

#include <string>

namespace testkit {

// A loopback port nobody listens on at the moment of asking (0 if none can be had).
uint16_t FreePort();

class PostgresServer {
public:
    PostgresServer() = default;
    ~PostgresServer();
    PostgresServer(const PostgresServer&) = delete;
    PostgresServer& operator=(const PostgresServer&) = delete;

    // initdb, start, and wait (bounded) until it takes connections. False with a message in Error().
    bool Start();
    // Fast shutdown (bounded, then killed) and the folder removed. Also done by the destructor.
    void Stop();
    // Stops the server abruptly (SIGKILL, every process of it) and keeps its folder, so that Start
    // brings it back with its data on the same port.
    void Kill();

    bool Running() const { return mPid > 0; }
    const std::string& Error() const { return mError; }
    uint16_t Port() const { return mPort; }
    const std::string& User() const { return mUser; }
    // "postgresql://USER@127.0.0.1:PORT/DB"
    std::string Url(const std::string& database = "postgres") const;
    // A fresh, empty database for one test. False with a message in Error().
    bool CreateDatabase(const std::string& name);

    // The folder of the installed server programs (initdb, postgres).
    static std::string BinDir();

private:
    bool Launch();
    bool WaitReady();
    std::string mDir;
    std::string mUser;
    uint16_t mPort = 0;
    pid_t mPid = -1;
    std::string mError;
};

// One server for the whole test process, started on first use; nullptr (and the reason in
// `error`) when it cannot start.
PostgresServer* SharedPostgres(std::string* error);

}  // namespace testkit
