#pragma once
// One user's runs read, change and replace the list file one after another, so that no run
// drops what another has just saved.

namespace updater {

// Waits for the other runs of the user and holds the lock until the process ends. A run
// that writes a dummy target replaces nothing of the user's and takes no lock; where the
// file system has no locks the run goes on without one.
void lock_list_file();

// True when this run holds the lock, so no other run can be between writing and renaming.
bool list_lock_held();

}  // namespace updater
