#pragma once
// The engine's log: one line per call, to stderr unless a sink is set (tests capture it).
#include <functional>
#include <string>

enum class LogLevel { Info, Warning, Error };

struct EngineLog {
    static void Write(LogLevel level, const std::string& line);
    static void Info(const std::string& line) { Write(LogLevel::Info, line); }
    static void Warning(const std::string& line) { Write(LogLevel::Warning, line); }
    static void Error(const std::string& line) { Write(LogLevel::Error, line); }
    // nullptr restores stderr.
    static void SetSink(std::function<void(LogLevel, const std::string&)> sink);
};
