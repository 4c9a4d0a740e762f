// SPDX-License-Identifier: MIT
#pragma once
// Real locales (localedef) and real message catalogues (msgfmt) for tests.

#include <string>

namespace testing_support {

// The directory to put in LOCPATH; locales built by build_locale live there.
std::string locale_path();

// Builds locale `name` (for example "de_DE.UTF-8") from the source `input` ("de_DE")
// and the character map `charmap` ("UTF-8") once per build tree; safe across
// concurrently running tests. Fails the test when localedef cannot build it.
void build_locale(const std::string& name, const std::string& input, const std::string& charmap);

// Compiles the entries of a .po text, in UTF-8, with msgfmt into `mo_path`, creating its
// directory; the header that names the character set is added.
void compile_catalogue(const std::string& entries, const std::string& mo_path);

}  // namespace testing_support
