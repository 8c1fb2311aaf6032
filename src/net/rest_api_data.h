#pragma once
#include <deque>
#include <functional>
#include <memory>
#include <string>

namespace Kesto {

// A text request the endpoint queues: the query as sent and who receives its reply.
// Records are recycled through a pool that never shrinks; main thread only.
class RestApiData {
public:
    std::string Url;
    std::function<void(const std::string&)> Callback;

    static RestApiData* Create(std::string url, std::function<void(const std::string&)> callback);
    // Back into the pool (the fields stay as they were until the next Create).
    void Despawn();
    static size_t PoolSize();

private:
    static std::deque<std::unique_ptr<RestApiData>>& Storage();
    static std::deque<RestApiData*>& Pool();
};

}  // namespace Kesto
