// pavoro-server: the local game server the client plays against.
#include <chrono>
#include <cstdio>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "server/cluster/cluster_node.h"
#include "server/core/game_server.h"
#include "server/core/server_assets.h"
#include "server/core/server_options.h"
#include "server/store/open_storage.h"
#include "server/ws/ws_server.h"

// Brings the server up in dependency order: options, key text, store, optional Redis node, write
// queue, then the listening socket. Each step must succeed before the next starts, and a failure
// prints one reason to stderr. Exit code 2 means the command line or key was not usable, 1 that
// the store, Redis or the port failed. After Run returns, queued writes are given time to finish
// before the node stops.
int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string error;
    auto options = ServerOptions::Parse(args, &error);
    if (!options) {
        std::fprintf(stderr, "pavoro-server: %s\n%s", error.c_str(), ServerOptions::Usage());
        return 2;
    }
    // Answered before the key is resolved, so --help works with no key configured.
    if (options->Help) {
        std::fputs(ServerOptions::Usage(), stdout);
        return 0;
    }
    if (!options->ResolveKey(ServerAssets::Root(), &error)) {
        std::fprintf(stderr, "pavoro-server: %s\n", error.c_str());
        return 2;
    }
    std::unique_ptr<Storage> storage = OpenStorage(options->StoreAddress(), &error);
    if (!storage) {
        std::fprintf(stderr, "pavoro-server: %s\n", error.c_str());
        return 1;
    }
    // One node of several: Redis must answer before anything is served.
    std::unique_ptr<ClusterNode> cluster;
    if (!options->Cluster.empty()) {
        auto address = RedisLink::Parse(options->Cluster, &error);
        if (!address) {
            std::fprintf(stderr, "pavoro-server: %s\n", error.c_str());
            return 2;
        }
        cluster = std::make_unique<ClusterNode>(*address, options->NodeId, options->Settings);
        if (!cluster->Check(&error)) {
            std::fprintf(stderr, "pavoro-server: cannot reach Redis at %s: %s\n", options->Cluster.c_str(),
                         error.c_str());
            return 1;
        }
    }
    // The store's writes, one thread in the order they are made, off the game thread.
    ThreadWork storeWork(1, 1 << 20);
    WsServer server(options->Settings, *storage, cluster ? &cluster->SharedPresence() : nullptr);
    server.Game().SetStoreWork(&storeWork);
    if (cluster) {
        server.Game().SetNode(options->NodeId, 0);
        cluster->Attach(server.Game(), server.Host());
        server.OnTick([&cluster] { cluster->Tick(); });
    }
    uint16_t port = server.Listen(options->Port, &error);
    if (port == 0) {
        std::fprintf(stderr, "pavoro-server: cannot listen on port %u: %s\n", options->Port, error.c_str());
        return 1;
    }
    server.StopOnSignals();
    std::printf("listening on ws://127.0.0.1:%u/\n", port);
    // Stdout to a pipe is block-buffered; without the flush a parent process waiting for this line
    // would not see it.
    std::fflush(stdout);
    server.Run();
    // The writes already queued (game ends told to their players) land before the store closes.
    auto drained = std::make_shared<std::promise<void>>();
    std::future<void> done = drained->get_future();
    // With one worker taking jobs in order, this marker runs only after every earlier write. If it
    // is refused the promise is never set, so the wait is skipped. After 10 seconds shutdown goes
    // on, and the queue's destructor drops whatever has not started.
    if (storeWork.Run([drained] { drained->set_value(); })) done.wait_for(std::chrono::seconds(10));
    if (cluster) cluster->Stop();
    std::fprintf(stderr, "pavoro-server: stopped\n");
    return 0;
}
