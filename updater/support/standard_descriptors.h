// SPDX-License-Identifier: MIT
#pragma once
// Descriptors 0 to 2 held open from the start, so that no file a run opens takes the place of
// a closed standard stream and has the run's messages written into it.

namespace updater {

// What a closed standard output becomes.
enum class closed_output {
    discards,  // written to, it swallows what the run says
    refuses,   // every write to it fails, as a write to a closed one would
};

// Opens /dev/null on each of descriptors 0 to 2 that is closed.
void open_closed_standard_descriptors(closed_output output);

}  // namespace updater
