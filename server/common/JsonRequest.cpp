/*
 * Turns a request body into a checked JSON object and builds the JSON replies. A body passes the
 * nesting scan, then the parser, and its fields are checked one by one as the typed readers ask
 * for them. Refusals are thrown as ApiError with status 400, which errorResponse() can turn into a
 * reply.
 */
#include "server/common/JsonRequest.h"

namespace quorvana::server {
namespace {

constexpr int kMaxNesting = 8;

// Deepest bracket nesting outside strings; checked before parsing so a hostile body of
// nested brackets costs one linear scan.
int nesting(const std::string& text) {
  int depth = 0;
  int deepest = 0;
  bool inString = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (inString) {
      // Skips the escaped character, so the quote in \" does not end the string and expose its
      // brackets to the count.
      if (c == '\\') ++i;
      else if (c == '"') inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '{' || c == '[') {
      deepest = std::max(deepest, ++depth);
    } else if (c == '}' || c == ']') {
      // A surplus closer takes the depth below zero; the parser refuses such text later.
      --depth;
    }
  }
  // For {"a":[1,"]"]} the result is 2, as the bracket inside the string is not counted.
  return deepest;
}

}  // namespace

HttpResponse errorResponse(const ApiError& error) {
  HttpResponse response;
  response.status = error.status;
  // By default dump() throws on invalid UTF-8. Replacing the bad bytes keeps an error text that
  // quotes odd input from raising a second error.
  response.body = nlohmann::json{{"error", error.code}, {"message", error.message}}.dump(
      -1, ' ', false, nlohmann::json::error_handler_t::replace);
  response.headers = error.headers;
  return response;
}

HttpResponse jsonResponse(const nlohmann::json& body) {
  HttpResponse response;
  response.body = body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  return response;
}

void badField(const std::string& field, const std::string& problem) {
  throw ApiError{400, "invalid_request", "\"" + field + "\" " + problem, {}};
}

JsonRequest JsonRequest::parse(const std::string& body) {
  // Blank text counts as {} too; required fields are still refused by their readers.
  if (body.find_first_not_of(" \t\r\n") == std::string::npos) return JsonRequest(nlohmann::json::object());
  if (nesting(body) > kMaxNesting) throw ApiError{400, "invalid_request", "the body is nested too deeply", {}};
  // With exceptions off, a syntax error comes back as a discarded value.
  auto parsed = nlohmann::json::parse(body, nullptr, false);
  if (parsed.is_discarded()) throw ApiError{400, "invalid_request", "the body is not valid JSON", {}};
  if (!parsed.is_object()) throw ApiError{400, "invalid_request", "the body must be a JSON object", {}};
  return JsonRequest(std::move(parsed));
}

std::optional<std::string> JsonRequest::optionalString(const char* field, std::size_t maxBytes) const {
  // has() must come first, as operator[] on a const JSON object may not be used with a missing
  // key. It also makes an explicit null count as absent.
  if (!has(field)) return std::nullopt;
  const auto& value = body_[field];
  if (!value.is_string()) badField(field, "must be a string");
  const auto& text = value.get_ref<const std::string&>();
  if (text.empty()) badField(field, "may not be empty");
  if (text.size() > maxBytes) badField(field, "is longer than " + std::to_string(maxBytes) + " bytes");
  return text;
}

std::string JsonRequest::string(const char* field, std::size_t maxBytes) const {
  auto text = optionalString(field, maxBytes);
  // badField() does not return, so the dereference below has a value.
  if (!text) badField(field, "is missing");
  return *text;
}

bool JsonRequest::boolean(const char* field, bool fallback) const {
  if (!has(field)) return fallback;
  if (!body_[field].is_boolean()) badField(field, "must be true or false");
  return body_[field].get<bool>();
}

std::int64_t JsonRequest::integer(const char* field, std::int64_t minValue, std::int64_t maxValue) const {
  if (!has(field)) badField(field, "is missing");
  const auto& value = body_[field];
  // 2.0 is refused as well: the library stores it as a floating-point number.
  if (!value.is_number_integer()) badField(field, "must be a whole number");
  // Compared as unsigned before the signed read, where 9223372036854775808 would wrap to a
  // negative number. The cast relies on maxValue being zero or more.
  if (value.is_number_unsigned() && value.get<std::uint64_t>() > static_cast<std::uint64_t>(maxValue)) {
    badField(field, "is out of range");
  }
  const auto number = value.get<std::int64_t>();
  if (number < minValue || number > maxValue) {
    badField(field, "must be between " + std::to_string(minValue) + " and " + std::to_string(maxValue));
  }
  return number;
}

const nlohmann::json& JsonRequest::object(const char* field) const {
  if (!has(field)) badField(field, "is missing");
  if (!body_[field].is_object()) badField(field, "must be an object");
  return body_[field];
}

const nlohmann::json& JsonRequest::array(const char* field) const {
  // Static because a reference to it is returned. The other references point into this request and
  // last no longer than it does.
  static const nlohmann::json kEmpty = nlohmann::json::array();
  if (!has(field)) return kEmpty;
  if (!body_[field].is_array()) badField(field, "must be an array");
  return body_[field];
}

}  // namespace quorvana::server
