/*
 * Writes each message as a single field of a log line, with the level and event name telling
 * information from faults.
 */
#include "server/backend/BackendLog.h"

#include <string>

#include "server/log/Log.h"

namespace quorvana::server {

void backendLog(std::string_view text) { logLine(LogLevel::Info, "backend", {{"message", std::string(text)}}); }

void backendError(std::string_view text) { logLine(LogLevel::Error, "backend_error", {{"message", std::string(text)}}); }

}  // namespace quorvana::server
