/*
 * Sends each log line to the installed sink, or to stderr with a level tag when none is set; one
 * mutex is held through the sink call too, so a sink must not log or call SetSink.
 */
#include "platform/engine/log.h"

#include <cstdio>
#include <mutex>

namespace {
std::mutex gMutex;
std::function<void(LogLevel, const std::string&)> gSink;
}  // namespace

void EngineLog::Write(LogLevel level, const std::string& line) {
    std::lock_guard<std::mutex> lock(gMutex);
    if (gSink) {
        gSink(level, line);
        return;
    }
    const char* tag = level == LogLevel::Error ? "error" : level == LogLevel::Warning ? "warning" : "info";
    std::fprintf(stderr, "[%s] %s\n", tag, line.c_str());
}

void EngineLog::SetSink(std::function<void(LogLevel, const std::string&)> sink) {
    std::lock_guard<std::mutex> lock(gMutex);
    gSink = std::move(sink);
}
