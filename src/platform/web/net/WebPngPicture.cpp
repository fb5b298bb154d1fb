// The browser build's readPngPicture (platform/net/PngPicture.h): there is no PNG library for
// WebAssembly here, so pictures from the network are not read and the drawn avatars show.
#include "platform/net/PngPicture.h"

namespace quorvana {

std::optional<Picture> readPngPicture(std::string_view, std::string) { return std::nullopt; }

}  // namespace quorvana
