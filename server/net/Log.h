#pragma once
// The network layer writes to the server's one log (server/log).

#include "server/log/Log.h"

namespace quorvana::server::net {

using server::LogField;
using server::LogLevel;
using server::logLine;
using server::parseLogLevel;
using server::setLogLevel;

}  // namespace quorvana::server::net
