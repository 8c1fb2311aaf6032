#include "net/rest_api_data.h"

namespace Kesto {

// The pool lives for the whole run and is never torn down, so an endpoint destroyed at exit
// can still hand its records back.
std::deque<std::unique_ptr<RestApiData>>& RestApiData::Storage() {
    static auto* storage = new std::deque<std::unique_ptr<RestApiData>>();
    return *storage;
}

std::deque<RestApiData*>& RestApiData::Pool() {
    static auto* pool = new std::deque<RestApiData*>();
    return *pool;
}

RestApiData* RestApiData::Create(std::string url, std::function<void(const std::string&)> callback) {
    RestApiData* r;
    if (Pool().empty()) {
        Storage().push_back(std::make_unique<RestApiData>());
        r = Storage().back().get();
    } else {
        r = Pool().front();
        Pool().pop_front();
    }
    r->Url = std::move(url);
    r->Callback = std::move(callback);
    return r;
}

void RestApiData::Despawn() { Pool().push_back(this); }

size_t RestApiData::PoolSize() { return Storage().size(); }

}  // namespace Kesto
