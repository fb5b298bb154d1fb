#pragma once
// Pieces of the Prometheus text format (version 0.0.4) that /metrics is written in.

#include <string>
#include <string_view>

namespace quorvana::server::net {

// "# HELP name help" and "# TYPE name type" lines.
inline void appendHelpAndType(std::string& text, std::string_view name, std::string_view type, std::string_view help) {
  text += "# HELP ";
  text += name;
  text += ' ';
  text += help;
  text += "\n# TYPE ";
  text += name;
  text += ' ';
  text += type;
  text += '\n';
}

}  // namespace quorvana::server::net
