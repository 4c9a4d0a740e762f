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
// directory; the header that names the character set is added. `big_endian` asks msgfmt for
// the byte order other machines write.
void compile_catalogue(const std::string& entries, const std::string& mo_path,
                       bool big_endian = false);

// What the C library's message lookup gives for `message` of `domain`, whose catalogues are
// under `catalogue_dir`, in a child process with the locale `locale` from locale_path() and
// LANGUAGE set to `language` (unset when empty), and nothing else in its environment. Versions
// of the C library differ in whether LANGUAGE counts under C.UTF-8.
std::string c_library_translation(const std::string& catalogue_dir, const std::string& domain,
                                  const std::string& message, const std::string& locale,
                                  const std::string& language);

}  // namespace testing_support
