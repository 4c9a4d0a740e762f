// SPDX-License-Identifier: MIT
// Entry of xdg-homeplaces-dir.
#include "run/dir_query.h"
#include "support/standard_descriptors.h"

int main(int argc, char** argv) {
    // A closed standard output stays a write error, reported as one.
    updater::open_closed_standard_descriptors(updater::closed_output::refuses);
    return updater::run_dir_query(argc, argv);
}
