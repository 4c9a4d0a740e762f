#include "run_state.h"

namespace updater {

run_state& state() {
    // Never destroyed: the process ends without spending time on freeing a large list.
    static run_state* const the_run = new run_state;
    return *the_run;
}

}  // namespace updater
