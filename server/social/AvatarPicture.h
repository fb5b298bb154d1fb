#pragma once
// Profile pictures for the social-network stand-in: a PNG of a head-and-shoulders silhouette on
// a background colour derived from the user id, so every test user has a stable, distinct
// picture without any stored art.

#include <string>
#include <string_view>

namespace quorvana::server {

// PNG bytes of a width x height picture (both clamped to 16..512) for `seed`.
std::string makeAvatarPng(std::string_view seed, int width, int height);

}  // namespace quorvana::server
