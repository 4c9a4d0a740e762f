#include "run_state.h"

namespace updater {

run_state& state() {
    static run_state the_run;
    return the_run;
}

}  // namespace updater
