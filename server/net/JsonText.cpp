/*
 * Builds JSON text by appending to a string, with one escaping routine that writeError() uses for
 * its three values.
 */
#include "server/net/JsonText.h"

#include <cstdio>

namespace quorvana::server::net {

void appendJsonString(std::string& out, std::string_view text) {
  out += '"';
  for (char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          char escaped[8];
          std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
          out += escaped;
        } else {
          out += c;
        }
    }
  }
  out += '"';
}

std::string writeError(std::string_view op, std::string_view code, std::string_view reason) {
  std::string text = "{\"type\":\"error\",\"op\":";
  appendJsonString(text, op);
  text += ",\"code\":";
  appendJsonString(text, code);
  text += ",\"reason\":";
  appendJsonString(text, reason);
  text += '}';
  return text;
}

}  // namespace quorvana::server::net
