/*
 * Builds each log line in a local string and hands it to stderr in one write. The only state
 * shared between threads is the minimum level, an atomic, so logLine() takes no lock of its own.
 */
#include "server/log/Log.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>

namespace quorvana::server {

namespace {

std::atomic<int> minimumLevel{static_cast<int>(LogLevel::Info)};

constexpr std::string_view levelName(LogLevel level) {
  switch (level) {
    case LogLevel::Debug: return "debug";
    case LogLevel::Info: return "info";
    case LogLevel::Warn: return "warn";
    case LogLevel::Error: return "error";
  }
  return "info";
}

// Values with blanks, quotes, '=' or control characters are quoted; control characters are
// escaped so a client-chosen text can never forge a second line.
void appendValue(std::string& line, std::string_view value) {
  // An empty value counts as not plain and is written as "", so the key is not left with nothing
  // after its '='.
  bool plain = !value.empty();
  for (char c : value) {
    if (c <= ' ' || c == '"' || c == '=' || c == '\\' || c == 127) plain = false;
  }
  if (plain) {
    line += value;
    return;
  }
  line += '"';
  for (char c : value) {
    if (c == '"' || c == '\\') {
      // The backslash is escaped too, so a client's literal \x0a comes out as \\x0a and differs
      // from a real newline, written \x0a.
      line += '\\';
      // The cast below keeps bytes above 127 out of the control range where `char` is signed, so
      // UTF-8 text passes unchanged.
      line += c;
    } else if (static_cast<unsigned char>(c) < ' ' || c == 127) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", static_cast<unsigned char>(c));
      line += hex;
    } else {
      line += c;
    }
  }
  line += '"';
}

}  // namespace

void setLogLevel(LogLevel level) { minimumLevel.store(static_cast<int>(level)); }

// Matches the exact lowercase names; on false `level` keeps its value.
bool parseLogLevel(std::string_view text, LogLevel& level) {
  for (auto candidate : {LogLevel::Debug, LogLevel::Info, LogLevel::Warn, LogLevel::Error}) {
    if (text == levelName(candidate)) {
      level = candidate;
      return true;
    }
  }
  return false;
}

void logLine(LogLevel level, std::string_view event, std::initializer_list<LogField> fields) {
  logLine(level, event, std::span<const LogField>(fields.begin(), fields.size()));
}

void logLine(LogLevel level, std::string_view event, std::span<const LogField> fields) {
  // Relaxed order is enough, as the level guards no other data; a thread may briefly still use the
  // old one.
  if (static_cast<int>(level) < minimumLevel.load(std::memory_order_relaxed)) return;
  auto now = std::chrono::system_clock::now();
  std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  std::tm utc{};
  // gmtime_r fills the caller's own struct, where gmtime would share one buffer between threads.
  gmtime_r(&seconds, &utc);
  char stamp[64];
  std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900, utc.tm_mon + 1,
                utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, static_cast<int>(millis));
  std::string line = "ts=";
  line += stamp;
  line += " level=";
  line += levelName(level);
  line += " event=";
  appendValue(line, event);
  for (const auto& field : fields) {
    line += ' ';
    // Keys go out unquoted, unlike values, so they must be plain words without blanks or '='.
    line += field.key;
    line += '=';
    appendValue(line, field.value);
  }
  line += '\n';
  std::fwrite(line.data(), 1, line.size(), stderr);
}

}  // namespace quorvana::server
