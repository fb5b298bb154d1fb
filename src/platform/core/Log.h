#pragma once
// The engine log: plain text lines, kept in memory so tests can read them line by line,
// and optionally echoed to a sink (stderr for the programs).
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvana {

class Log {
 public:
  using Sink = std::function<void(std::string_view line)>;

  void write(std::string line);
  // A fixed line: nothing is built when the log is muted.
  void write(const char* line) {
    if (!muted_) write(std::string(line));
  }
  const std::vector<std::string>& lines() const { return lines_; }
  // True when some line equals `line` exactly / starts with `prefix` / contains `text`.
  bool has(std::string_view line) const;
  bool hasPrefix(std::string_view prefix) const;
  std::size_t count(std::string_view line) const;
  std::size_t countContaining(std::string_view text) const;
  void clear() { lines_.clear(); }
  void setSink(Sink sink) { sink_ = std::move(sink); }
  // Caps the memory kept for long runs (bots, benchmarks); 0 keeps everything.
  void setMaxLines(std::size_t maxLines) { maxLines_ = maxLines; }
  // A muted log keeps and echoes nothing (runs nobody reads, such as batches of whole
  // matches); writers of costly lines may ask first.
  void setMuted(bool muted) { muted_ = muted; }
  bool muted() const { return muted_; }

 private:
  std::vector<std::string> lines_;
  Sink sink_;
  std::size_t maxLines_ = 0;
  bool muted_ = false;
};

}  // namespace quorvana
