#pragma once
// The client's static models and single screens, put back as they are at process start, so that
// no test sees what an earlier one left behind.
namespace kit {

// Resets every static model (settings, room, the signed-in user), the static `instance` of every
// dialog, overlay and manager, the loader hooks and caches, and the platform services (back to
// the fakes). Call it with no engine alive, or between tests; it destroys nothing, it forgets.
void ResetStaticState();

// Resets on construction and again on destruction: declare it first in a fixture, so that it
// outlives the engine and the endpoint declared after it.
struct StaticStateGuard {
    StaticStateGuard() { ResetStaticState(); }
    ~StaticStateGuard() { ResetStaticState(); }
    StaticStateGuard(const StaticStateGuard&) = delete;
    StaticStateGuard& operator=(const StaticStateGuard&) = delete;
};

}  // namespace kit
