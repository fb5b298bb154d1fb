// The backend's reading of a request body: it answers a JSON object or refuses with a 400,
// and every typed reader of a field does the same, whatever the bytes.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "server/common/JsonRequest.h"

using quorvana::server::ApiError;
using quorvana::server::JsonRequest;

namespace {

template <class Read>
void refusedAs400(Read read) {
  try {
    read();
  } catch (const ApiError& error) {
    if (error.status != 400) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string body(reinterpret_cast<const char*>(data), size);
  refusedAs400([&] {
    const JsonRequest request = JsonRequest::parse(body);
    for (const char* field : {"customId", "email", "password", "keys", "data", "delta", "createAccount", "a"}) {
      refusedAs400([&] { (void)request.has(field); });
      refusedAs400([&] { (void)request.string(field, 64); });
      refusedAs400([&] { (void)request.optionalString(field, 8); });
      refusedAs400([&] { (void)request.boolean(field, false); });
      refusedAs400([&] { (void)request.integer(field, -1000, 1000); });
      refusedAs400([&] { (void)request.object(field); });
      refusedAs400([&] { (void)request.array(field); });
    }
  });
  return 0;
}
