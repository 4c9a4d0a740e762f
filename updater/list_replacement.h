#pragma once
// Replacing the list file: where the new file goes, what killed runs left there, and making
// the rename last.

#include <optional>
#include <string>

namespace updater {

// The file at the end of the symbolic links that `path` may be, relative links taken from
// their own directory, so that replacing it keeps the links; none when the links never end.
std::optional<std::string> end_of_links(const std::string& path);

// The mkstemp template of the temporary file that replaces `target`.
std::string temporary_template(const std::string& target);

// Removes the temporary files that killed runs left beside `target`. Only a run that holds
// the list lock may: no other run can then be writing one.
void remove_leftover_temporaries(const std::string& target);

// Writes the directory that holds `target` to disk, so that a power cut cannot undo the
// rename; the new file is in place whether or not that succeeds.
void sync_directory_of(const std::string& target);

}  // namespace updater
