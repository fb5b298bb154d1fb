// The simulator's reading of a scenario: any text gives a scenario or a one-line reason, never
// a crash, and never both.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "app/sim/SimScenario.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const quorvana::sim::ParseResult result = quorvana::sim::parseScenario(text);
  if (result.scenario.has_value() == !result.error.empty()) std::abort();
  return 0;
}
