#pragma once
// The one log of quorvana-server, for every part of it: structured lines on stderr,
// "ts=... level=info event=listening address=127.0.0.1:8470". One line per call, written whole
// so lines of several threads never interleave. Callers never pass a token, password or key
// as a field.

#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

namespace quorvana::server {

enum class LogLevel { Debug = 0, Info = 1, Warn = 2, Error = 3 };

// Lines below `level` are dropped. Thread-safe.
void setLogLevel(LogLevel level);
// "debug", "info", "warn" or "error"; false for anything else.
bool parseLogLevel(std::string_view text, LogLevel& level);

struct LogField {
  std::string_view key;
  std::string value;
};

void logLine(LogLevel level, std::string_view event, std::initializer_list<LogField> fields = {});
// The same with fields gathered at run time.
void logLine(LogLevel level, std::string_view event, std::span<const LogField> fields);

}  // namespace quorvana::server
