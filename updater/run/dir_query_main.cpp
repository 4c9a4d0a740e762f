// SPDX-License-Identifier: MIT
// Entry of xdg-homeplaces-dir.
#include "run/dir_query.h"

int main(int argc, char** argv) {
    return updater::run_dir_query(argc, argv);
}
