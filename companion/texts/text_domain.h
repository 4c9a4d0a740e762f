// SPDX-License-Identifier: MIT
#pragma once
// The companion's texts are in the directory names' domain, so that one catalogue per
// language has all the updater family shows to a user.

namespace companion {

inline constexpr const char* text_domain = "xdg-homeplaces";

}  // namespace companion
