#pragma once
// A request body parsed as one JSON object, with typed readers that check every field where it
// enters: a missing, mistyped or oversized field throws ApiError 400 naming the field.

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>

#include "server/common/ApiError.h"

namespace quorvana::server {

class JsonRequest {
 public:
  // An empty body reads as {}. Anything but a JSON object nested at most 8 deep is refused.
  static JsonRequest parse(const std::string& body);

  bool has(const char* field) const { return body_.contains(field) && !body_[field].is_null(); }
  // A string of 1 to maxBytes bytes.
  std::string string(const char* field, std::size_t maxBytes) const;
  std::optional<std::string> optionalString(const char* field, std::size_t maxBytes) const;
  bool boolean(const char* field, bool fallback) const;
  // A whole number within [minValue, maxValue].
  std::int64_t integer(const char* field, std::int64_t minValue, std::int64_t maxValue) const;
  // An object field (required).
  const nlohmann::json& object(const char* field) const;
  // An array field, or an empty array when absent.
  const nlohmann::json& array(const char* field) const;

 private:
  explicit JsonRequest(nlohmann::json body) : body_(std::move(body)) {}
  nlohmann::json body_;
};

// The serialised reply for a successful call.
HttpResponse jsonResponse(const nlohmann::json& body);

// Throws ApiError 400 "invalid_request" naming `field`.
[[noreturn]] void badField(const std::string& field, const std::string& problem);

}  // namespace quorvana::server
