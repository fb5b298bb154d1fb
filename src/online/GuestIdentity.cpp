/*
 * Builds random texts digit by digit: the identifier and the room code each open their own system
 * source, while the guest name draws from the generator passed in.
 */
#include "online/GuestIdentity.h"

#include <array>
#include <cstdint>
#include <random>

#include "platform/core/Random.h"

namespace quorvana {

std::string newGuestIdentifier() {
  std::random_device source;
  std::array<std::uint8_t, 16> bytes{};
  for (std::size_t i = 0; i < bytes.size(); i += 4) {
    const std::uint32_t word = source();
    for (std::size_t k = 0; k < 4; ++k) bytes[i + k] = static_cast<std::uint8_t>(word >> (8 * k));
  }
  // Keeps the low four bits and sets the high four to 4: 0xAB becomes 0x4B.
  bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40);  // version 4
  // Fixes the top two bits to 10, so 0xFF becomes 0xBF.
  bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);  // RFC 4122 variant
  static constexpr char kHex[] = "0123456789abcdef";
  std::string text;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    // Two digits per byte put hyphens after digits 8, 12, 16 and 20.
    if (i == 4 || i == 6 || i == 8 || i == 10) text += '-';
    text += kHex[bytes[i] >> 4];
    text += kHex[bytes[i] & 0x0F];
  }
  return text;
}

std::string newPrivateRoomCode() {
  std::random_device source;
  std::uniform_int_distribution<int> digit(0, 9);
  std::string code;
  for (int i = 0; i < 8; ++i) code += static_cast<char>('0' + digit(source));
  return code;
}

std::string newGuestName(Random& random) {
  std::string name = "Guest";
  for (int i = 0; i < 6; ++i) name += static_cast<char>('0' + random.between(0, 8));
  return name;
}

}  // namespace quorvana
