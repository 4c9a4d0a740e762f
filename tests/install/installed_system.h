// SPDX-License-Identifier: MIT
#pragma once
// The build tree as installed into a DESTDIR, and accounts that log in on it: the staged
// catalogue directory is bind-mounted where the programs look for it, inside a private mount
// namespace of the child alone, and the staged system configuration directory is named in
// XDG_CONFIG_DIRS, or, for an account without that variable, bind-mounted where it installs.

#include <string>
#include <vector>

#include "common/privileges.h"
#include "common/process.h"
#include "common/user_namespace.h"
#include "sandbox_home.h"

namespace installed_testing {

inline const std::string stage = STAGE_DIR;

// An installed path: the stage followed by the absolute path the install gives it.
inline std::string staged(const std::string& installed_path) {
    return stage + installed_path;
}
inline const std::string bin_dir = INSTALLED_BIN_DIR;
inline const std::string test_dir = INSTALLED_TEST_DIR;
inline const std::string xdg_config_dir = INSTALLED_XDG_CONFIG_DIR;
inline const std::string man_dir = INSTALLED_MAN_DIR;
inline const std::string doc_dir = INSTALLED_DOC_DIR;
inline const std::string user_unit_dir = INSTALLED_USER_UNIT_DIR;
inline const std::string completions_dir = INSTALLED_COMPLETIONS_DIR;
inline const std::string catalogue_dir = updater_testing::built_in_catalogue_dir;
inline const std::string test_man_section = TEST_MAN_SECTION;

// Status a child exits with when it cannot have its own mount namespace: as root without the
// capability for it (in some containers), or in a chroot whose root is not a mount point,
// where the namespace's mounts could reach the machine's.
inline constexpr int no_namespace_status = 125;
inline constexpr const char* no_namespace_reason =
    "no private mount namespace here (in a chroot, / must be a mount point)";

// Tests that run installed programs need root or a user namespace of their own, to bind-mount
// the staged catalogues in a private mount namespace.
#define SKIP_UNLESS_MOUNTS_ALLOWED()                                                    \
    do {                                                                                \
        if (!::testing_support::running_as_root() &&                                    \
            !::testing_support::user_namespaces_allowed())                              \
            GTEST_SKIP() << "needs root or a user namespace, to bind-mount the staged " \
                            "catalogues in a private mount namespace";                  \
    } while (false)

struct installed_account : updater_testing::sandbox_home {
    explicit installed_account(const std::string& locale_name);

    // Without XDG_CONFIG_DIRS the installed programs search the built-in system directories.
    bool config_dirs_variable = true;

    // Runs an installed program (a path as installed, such as bin_dir + "/test").
    testing_support::run_result run_installed(const std::string& installed_program,
                                              const std::vector<std::string>& arguments,
                                              const std::string& argv0 = "") const;
};

}  // namespace installed_testing
