/*
 * Keeps named secrets encrypted on disk and hands them out in the clear on request. The
 * constructor loads the entries into memory, decoded from base64 but still sealed; get() opens one
 * at a time, while set() seals one and rewrites the whole secrets file. An entry opens only under
 * the key it was sealed with, so the key file is in place before the first secret is stored. A
 * secret that is absent or cannot be opened comes back as nullopt.
 */
#include "platform/services/SodiumCredentialStore.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "platform/services/Prefs.h"

namespace quorvana {
namespace {

std::optional<std::string> readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Writes `bytes` to `path` through a synced temporary file, owner-only.
bool writeAtomically(const std::filesystem::path& path, const std::string& bytes) {
  const std::filesystem::path temporary = path.string() + ".tmp";
  // The mode given to open() counts only when the file is created, so the fchmod() below also
  // narrows a temporary file left by an earlier run.
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  // A short write counts as a failure, and the sync comes before the rename so that the final name
  // does not point at contents still unwritten.
  bool ok = ::fchmod(fd, 0600) == 0 && ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()) &&
            ::fsync(fd) == 0;
  // close() stands first in the condition so that the descriptor is released even after a failed
  // write.
  ok = ::close(fd) == 0 && ok;
  std::error_code ec;
  // A rename within one folder replaces the old file in one step; after a failure above, the old
  // file stays as it was.
  if (ok) std::filesystem::rename(temporary, path, ec);
  return ok && !ec;
}

std::string toBase64(const std::string& raw) {
  // The encoded length counts the terminating NUL: 3 raw bytes give 4 characters and a length of
  // 5, which the resize below cuts back to 4.
  std::string out(sodium_base64_encoded_len(raw.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(raw.data()), raw.size(),
                    sodium_base64_VARIANT_ORIGINAL);
  out.resize(std::strlen(out.c_str()));
  return out;
}

std::optional<std::string> fromBase64(const std::string& text) {
  // Decoded bytes never outnumber the base64 characters, so the text's own size is room enough.
  std::string out(text.size(), '\0');
  std::size_t length = 0;
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.c_str(), text.size(), nullptr,
                        &length, nullptr, sodium_base64_VARIANT_ORIGINAL) != 0)
    return std::nullopt;
  out.resize(length);
  return out;
}

}  // namespace

SodiumCredentialStore::SodiumCredentialStore(std::filesystem::path profileDir, LogFn log)
    : folder_(std::move(profileDir)), log_(std::move(log)) {
  // sodium_init() answers 1 when the library is already running, so only a negative value is a
  // failure.
  if (sodium_init() < 0) {
    if (log_) log_("Credential store unavailable: the crypto library did not start");
    return;
  }
  load();
}

// Looks for the key in memory, then in its file, and only then makes a new one. The file has to be
// tried here because load() leaves the key unread when there is no secrets file.
bool SodiumCredentialStore::ensureKey() {
  if (key_.size() == crypto_secretbox_KEYBYTES) return true;
  const auto keyPath = folder_ / kKeyFile;
  if (auto existing = readFile(keyPath); existing && existing->size() == crypto_secretbox_KEYBYTES) {
    key_ = *existing;
    return true;
  }
  std::string fresh(crypto_secretbox_KEYBYTES, '\0');
  randombytes_buf(fresh.data(), fresh.size());
  std::error_code ec;
  std::filesystem::create_directories(folder_, ec);
  // Stored before it is used: a secret sealed under a key that never reached the disk could not be
  // opened after a restart.
  if (!writeAtomically(keyPath, fresh)) {
    if (log_) log_("Credential store: cannot write its key file");
    return false;
  }
  key_ = fresh;
  sealed_.clear();  // secrets sealed under a lost key cannot be opened any more
  return true;
}

void SodiumCredentialStore::load() {
  const auto text = readFile(folder_ / kSecretsFile);
  if (!text) return;
  auto keyText = readFile(folder_ / kKeyFile);
  if (!keyText || keyText->size() != crypto_secretbox_KEYBYTES) {
    if (log_) log_("Credential store: key file missing, stored secrets dropped");
    return;
  }
  key_ = *keyText;
  // With exceptions off, broken JSON gives a discarded value, which is not an object. The key
  // stays loaded, so a later set() reuses it.
  const auto doc = nlohmann::json::parse(*text, nullptr, false);
  if (!doc.is_object()) {
    if (log_) log_("Credential store: secrets file unreadable, starting empty");
    return;
  }
  for (const auto& [name, value] : doc.items())
    if (value.is_string())
      if (auto raw = fromBase64(value.get<std::string>())) sealed_[name] = *raw;
}

bool SodiumCredentialStore::save() {
  nlohmann::json doc = nlohmann::json::object();
  for (const auto& [name, raw] : sealed_) doc[name] = toBase64(raw);
  std::error_code ec;
  std::filesystem::create_directories(folder_, ec);
  if (!writeAtomically(folder_ / kSecretsFile, doc.dump())) {
    if (log_) log_("Credential store: cannot write its secrets file");
    return false;
  }
  return true;
}

std::optional<std::string> SodiumCredentialStore::get(std::string_view name) const {
  auto it = sealed_.find(name);
  if (it == sealed_.end() || key_.size() != crypto_secretbox_KEYBYTES) return std::nullopt;
  const std::string& raw = it->second;
  // An entry is a 24-byte nonce, a 16-byte tag and the encrypted text, so 40 bytes at least. A
  // 5-byte secret is stored as 45: cipherLength is 21 and the plain text 5. The check keeps the
  // subtractions from wrapping below zero.
  if (raw.size() < crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES) return std::nullopt;
  const auto* nonce = reinterpret_cast<const unsigned char*>(raw.data());
  const auto* cipher = nonce + crypto_secretbox_NONCEBYTES;
  const std::size_t cipherLength = raw.size() - crypto_secretbox_NONCEBYTES;
  std::string plain(cipherLength - crypto_secretbox_MACBYTES, '\0');
  if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(plain.data()), cipher, cipherLength, nonce,
                                 reinterpret_cast<const unsigned char*>(key_.data())) != 0)
    return std::nullopt;  // tampered or sealed under another key
  return plain;
}

bool SodiumCredentialStore::set(std::string_view name, std::string_view secret) {
  if (!ensureKey()) return false;
  std::string raw(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + secret.size(), '\0');
  auto* nonce = reinterpret_cast<unsigned char*>(raw.data());
  // Each sealing draws a new nonce, since secretbox must not use one twice under the same key.
  randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
  crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES, reinterpret_cast<const unsigned char*>(secret.data()),
                        secret.size(), nonce, reinterpret_cast<const unsigned char*>(key_.data()));
  // Put back when the file cannot be written, so that memory does not offer a secret that a
  // restart would lose.
  auto previous = sealed_;
  sealed_[std::string(name)] = raw;
  if (save()) return true;
  sealed_ = std::move(previous);
  return false;
}

void SodiumCredentialStore::remove(std::string_view name) {
  auto it = sealed_.find(name);
  if (it == sealed_.end()) return;
  sealed_.erase(it);
  save();
}

// Moves a secret from the plain preferences into the store under the same key. False means nothing
// moved: the preference was absent or the store refused it.
bool moveClearSecret(Prefs& prefs, CredentialStore& store, std::string_view key) {
  if (!prefs.HasKey(key)) return false;
  const std::string secret = prefs.GetString(key);
  if (!store.set(key, secret)) return false;  // keep it where it is rather than lose it
  prefs.DeleteKey(key);
  prefs.Save();
  return true;
}

}  // namespace quorvana
