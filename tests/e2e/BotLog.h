#pragma once
// Reading a bot's log ("TIME line", TIME in the bot's own virtual seconds).
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace quorvana::testing {

// The times of the lines that contain `text`, in order.
inline std::vector<double> timesOf(const std::string& log, const std::string& text) {
  std::vector<double> out;
  std::istringstream lines(log);
  for (std::string line; std::getline(lines, line);)
    if (line.find(text) != std::string::npos) out.push_back(std::atof(line.c_str()));
  return out;
}

// The times of the lines that are exactly `text` (after their time).
inline std::vector<double> timesOfLine(const std::string& log, const std::string& text) {
  std::vector<double> out;
  std::istringstream lines(log);
  for (std::string line; std::getline(lines, line);) {
    const auto blank = line.find(' ');
    if (blank != std::string::npos && line.compare(blank + 1, std::string::npos, text) == 0) out.push_back(std::atof(line.c_str()));
  }
  return out;
}

// The text after `prefix` on each line that holds it.
inline std::vector<std::string> valuesAfter(const std::string& log, const std::string& prefix) {
  std::vector<std::string> out;
  std::istringstream lines(log);
  for (std::string line; std::getline(lines, line);)
    if (const auto at = line.find(prefix); at != std::string::npos) out.push_back(line.substr(at + prefix.size()));
  return out;
}

}  // namespace quorvana::testing
