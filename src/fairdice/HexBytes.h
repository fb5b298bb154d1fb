#pragma once
// Lower-case hexadecimal text of bytes and back, for seeds, commitments and client seeds on
// the wire and in match records.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvana::fairdice {

std::string toHex(const std::uint8_t* bytes, std::size_t count);
// The bytes of `text` (an even number of hex digits, either case); nullopt for anything else.
std::optional<std::vector<std::uint8_t>> fromHex(std::string_view text);

}  // namespace quorvana::fairdice
