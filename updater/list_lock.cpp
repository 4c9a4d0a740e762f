#include "list_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "configuration_search.h"
#include "run_state.h"
#include "text_utilities.h"

namespace updater {

namespace {

// The configuration directory, open and locked for the rest of the run.
int lock_descriptor = -1;

}  // namespace

void lock_list_file() {
    if (state().dummy_target || lock_descriptor >= 0)
        return;
    // The lock sits on the directory that holds the list, which leaves no file of its own.
    std::string directory = directory_of(config_home_file("homeplaces.dirs"));
    // The writer makes it with the same mode; the lock needs it from the start.
    mkdir(directory.c_str(), 0700);
    int descriptor = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0)
        return;
    while (flock(descriptor, LOCK_EX) != 0) {
        if (errno != EINTR) {
            // No locks there: a login must go on rather than fail.
            close(descriptor);
            return;
        }
    }
    lock_descriptor = descriptor;
}

bool list_lock_held() {
    return lock_descriptor >= 0;
}

}  // namespace updater
