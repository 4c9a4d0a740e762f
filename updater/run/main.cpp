// SPDX-License-Identifier: MIT
// Entry of xdg-homeplaces-update; compiled once per catalogue base directory.
#include "run/run_sequence.h"
#include "support/standard_descriptors.h"

#ifndef BRINDLE_LOCALE_DIR
#define BRINDLE_LOCALE_DIR "/usr/share/locale"
#endif

int main(int argc, char** argv) {
    updater::open_closed_standard_descriptors(updater::closed_output::discards);
    updater::run_program(argc, argv, BRINDLE_LOCALE_DIR);
}
