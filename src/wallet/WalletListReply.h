#pragma once
// The service's list replies ("[\"Login Success\",\"42\",...]") read the way its clients have
// always read them, without a JSON parser: every '[' and ']' at either end of the body goes,
// the rest is split at every comma (an element cannot hold one), and each element loses the
// '"' characters at its two ends, nothing else. So a blank after a comma stays in the next
// element and keeps that element's opening quote.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvana {

std::vector<std::string> readListReply(std::string_view body);

// A decimal whole number as the replies carry it: an optional '-' and digits only, within int.
std::optional<int> parseWholeNumber(std::string_view text);

}  // namespace quorvana
