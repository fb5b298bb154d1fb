/*
 * Reads and writes the bytes of WebSocket frames and keeps no state between calls. On the way in,
 * readHeader checks a client's frame header and unmask decodes the payload in place; on the way
 * out, writeHeader and appendControl build unmasked frames. closePayload and closeCodeOf convert
 * the body of a close frame, validUtf8 checks text, and acceptKey computes the proof for the
 * upgrade answer.
 */
#include "server/net/WsFraming.h"

#include <openssl/evp.h>
#include <openssl/sha.h>

#include <cstring>

namespace quorvana::server::net::ws {

namespace {
constexpr std::size_t kMaxControlPayload = 125;

bool knownOpcode(std::uint8_t op) { return op <= 2 || (op >= 8 && op <= 10); }
}  // namespace

// The header may be partly filled in on any result but Complete. After NeedMore the caller tries
// again from the same start with more bytes.
HeaderResult readHeader(std::string_view bytes, FrameHeader& header) {
  if (bytes.size() < 2) return HeaderResult::NeedMore;
  const auto b0 = static_cast<std::uint8_t>(bytes[0]);
  const auto b1 = static_cast<std::uint8_t>(bytes[1]);
  // The reserved bits must be zero, as no extension is agreed on in the upgrade, and a client has
  // to mask its frames.
  if ((b0 & 0x70) != 0 || !knownOpcode(b0 & 0x0f) || (b1 & 0x80) == 0) return HeaderResult::ProtocolError;
  header.fin = (b0 & 0x80) != 0;
  header.opcode = static_cast<Opcode>(b0 & 0x0f);
  std::size_t at = 2;
  std::uint64_t length = b1 & 0x7f;
  if (length == 126) {
    if (bytes.size() < at + 2) return HeaderResult::NeedMore;
    // High byte first: 0x01 0x00 gives 256.
    length = (std::uint64_t{static_cast<std::uint8_t>(bytes[2])} << 8) | static_cast<std::uint8_t>(bytes[3]);
    at += 2;
    if (length < 126) return HeaderResult::ProtocolError;  // not the shortest form
  } else if (length == 127) {
    if (bytes.size() < at + 8) return HeaderResult::NeedMore;
    length = 0;
    for (int i = 0; i < 8; ++i) length = (length << 8) | static_cast<std::uint8_t>(bytes[at + i]);
    at += 8;
    // Lengths below 65536 belong in a shorter form. With the top bit refused, adding the header
    // size cannot overflow 64 bits.
    if (length < 65536 || (length >> 63) != 0) return HeaderResult::ProtocolError;
  }
  if (static_cast<std::uint8_t>(header.opcode) >= 8 && (!header.fin || length > kMaxControlPayload)) {
    return HeaderResult::ProtocolError;
  }
  if (bytes.size() < at + 4) return HeaderResult::NeedMore;
  std::memcpy(header.mask, bytes.data() + at, 4);
  // Between 6 bytes (2 + 4 of mask) and 14 (2 + 8 + 4).
  header.headerBytes = at + 4;
  header.payloadBytes = length;
  return HeaderResult::Complete;
}

void unmask(char* data, std::size_t size, const std::uint8_t mask[4], std::size_t offset) {
  std::size_t i = 0;
  // Eight bytes at a time with the key turned to where this piece starts.
  std::uint8_t turned[8];
  // offset tells how far into the payload this piece begins. At offset 3 the turned key starts
  // with mask[3], then mask[0], mask[1] and so on.
  for (int k = 0; k < 8; ++k) turned[k] = mask[(offset + static_cast<std::size_t>(k)) & 3];
  std::uint64_t key;
  std::memcpy(&key, turned, 8);
  for (; i + 8 <= size; i += 8) {
    std::uint64_t word;
    // memcpy because data need not be aligned. Key and word are loaded the same way, so byte order
    // makes no difference.
    std::memcpy(&word, data + i, 8);
    word ^= key;
    std::memcpy(data + i, &word, 8);
  }
  for (; i < size; ++i) data[i] = static_cast<char>(data[i] ^ mask[(offset + i) & 3]);
}

// out needs room for up to 10 bytes. A payload of 300 is written as 126, 1, 44 after the first
// byte (256 + 44).
std::size_t writeHeader(char* out, Opcode opcode, std::uint64_t payloadBytes) {
  out[0] = static_cast<char>(0x80 | static_cast<std::uint8_t>(opcode));
  if (payloadBytes < 126) {
    out[1] = static_cast<char>(payloadBytes);
    return 2;
  }
  if (payloadBytes <= 0xffff) {
    out[1] = static_cast<char>(126);
    out[2] = static_cast<char>((payloadBytes >> 8) & 0xff);
    out[3] = static_cast<char>(payloadBytes & 0xff);
    return 4;
  }
  out[1] = static_cast<char>(127);
  for (int i = 0; i < 8; ++i) out[2 + i] = static_cast<char>((payloadBytes >> (8 * (7 - i))) & 0xff);
  return 10;
}

void appendControl(std::string& out, Opcode opcode, std::string_view payload) {
  if (payload.size() > kMaxControlPayload) payload = payload.substr(0, kMaxControlPayload);
  char header[kMaxHeaderBytes];
  out.append(header, writeHeader(header, opcode, payload.size()));
  out.append(payload);
}

std::string closePayload(std::uint16_t code, std::string_view reason) {
  std::string payload;
  // High byte first: 1002 becomes 3 and 234 (3 * 256 + 234).
  payload += static_cast<char>(code >> 8);
  payload += static_cast<char>(code & 0xff);
  // The code takes 2 of the 125 bytes, which leaves 123 for the reason.
  payload.append(reason.substr(0, kMaxControlPayload - 2));
  return payload;
}

std::uint16_t closeCodeOf(std::string_view payload) {
  if (payload.size() < 2) return 1005;
  return static_cast<std::uint16_t>((static_cast<std::uint8_t>(payload[0]) << 8) | static_cast<std::uint8_t>(payload[1]));
}

bool validUtf8(std::string_view text) {
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t n = text.size();
  std::size_t i = 0;
  while (i < n) {
    // ASCII runs, eight bytes at a time.
    while (i + 8 <= n) {
      std::uint64_t word;
      std::memcpy(&word, s + i, 8);
      // A set top bit in one of the eight bytes means non-ASCII; the code below then goes on one
      // character at a time.
      if (word & 0x8080808080808080ull) break;
      i += 8;
    }
    if (i >= n) break;
    const unsigned char c = s[i];
    if (c < 0x80) {
      ++i;
      continue;
    }
    std::size_t extra;
    std::uint32_t point;
    // 0xc0 and 0xc1 are left out, as they could only start a longer form of an ASCII character.
    if (c >= 0xc2 && c <= 0xdf) {
      extra = 1;
      point = c & 0x1f;
    } else if (c >= 0xe0 && c <= 0xef) {
      extra = 2;
      point = c & 0x0f;
    } else if (c >= 0xf0 && c <= 0xf4) {
      extra = 3;
      point = c & 0x07;
    } else {
      return false;
    }
    // The text ends inside a character.
    if (i + extra >= n) return false;
    for (std::size_t k = 1; k <= extra; ++k) {
      if ((s[i + k] & 0xc0) != 0x80) return false;
      point = (point << 6) | (s[i + k] & 0x3f);
    }
    // Refuses longer forms than needed, surrogates and values past the last code point. E0 80 AF,
    // for instance, decodes to 0x2f, which is below 0x800.
    if ((extra == 2 && (point < 0x800 || (point >= 0xd800 && point <= 0xdfff))) ||
        (extra == 3 && (point < 0x10000 || point > 0x10ffff))) {
      return false;
    }
    i += extra + 1;
  }
  return true;
}

std::string acceptKey(std::string_view clientKey) {
  static constexpr std::string_view kGuid = "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";
  std::string input(clientKey);
  input += kGuid;
  unsigned char digest[SHA_DIGEST_LENGTH];
  // The direct digest, not the one-shot SHA1(): that one fetches the algorithm through the
  // library's providers, and the first fetch sets up all of them (a megabyte of heap on the
  // loop that took the first connection, and as much of code paged in), which a plain server
  // needs for nothing else.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
  SHA_CTX sha;
  SHA1_Init(&sha);
  SHA1_Update(&sha, input.data(), input.size());
  SHA1_Final(digest, &sha);
#pragma GCC diagnostic pop
  // For the 20 byte digest this is 4 * 7 + 1 = 29: 28 characters and the closing zero
  // EVP_EncodeBlock writes, which its returned length leaves out.
  unsigned char encoded[4 * ((SHA_DIGEST_LENGTH + 2) / 3) + 1];
  const int length = EVP_EncodeBlock(encoded, digest, SHA_DIGEST_LENGTH);
  return std::string(reinterpret_cast<const char*>(encoded), static_cast<std::size_t>(length));
}

}  // namespace quorvana::server::net::ws
