// SPDX-License-Identifier: MIT
#include "run_sequence.h"

#include <libintl.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>

#include "command_line.h"
#include "configuration_search.h"
#include "defaults_file.h"
#include "folder_moves.h"
#include "home_relative_path.h"
#include "list_reader.h"
#include "list_syntax.h"
#include "list_target.h"
#include "list_writer.h"
#include "locale_file.h"
#include "memory_refusal.h"
#include "name_localisation.h"
#include "reconciliation.h"
#include "rename_journal.h"
#include "settings_file.h"
#include "text_utilities.h"
#include "version_text.h"

namespace updater {

namespace {

// Carries the program from start-up to exit. run_program sets up memory handling, locale and
// catalogue, turns the parsed options into a run_state and exits with the status that run_steps
// returns. run_steps reads the settings, then either sets one assignment or reconciles the whole
// list with the defaults; both routes settle the target and read the old list before writing. The
// steps pass their results through the run_state, so their order matters.
constexpr const char* text_domain = "xdg-homeplaces";

void start_up(const char* built_in_catalogue_dir) {
    // Without this call the process stays in the C locale, where gettext translates nothing and
    // nl_langinfo(CODESET) does not give the user's character set.
    std::setlocale(LC_ALL, "");
    if (auto directory = catalogue_directory(built_in_catalogue_dir)) {
        bindtextdomain(text_domain, directory->c_str());
    }
    // Translations must arrive in UTF-8 whatever the locale's character set, because the name
    // converter takes UTF-8 as its input.
    bind_textdomain_codeset(text_domain, "UTF-8");
    textdomain(text_domain);
}

// A journal of renamed folders goes once the list and the locale file say what it said.
void finish_rename_journal(run_state& run, const list_target& target,
                           const rename_outcome& renames) {
    if (renames.journal_pending && write_locale_file(run, target.lock))
        remove_rename_journal(target);
}

int set_one_assignment(run_state& run) {
    std::string path = home_relative_path(home_directory(run), *run.set_path);
    // The reader keeps a hand-edited line from being swallowed into the path before it, so a
    // path with such a line in it would come back cut.
    if (!path_reads_back(path)) {
        std::printf(
            "directory value has a line that would read as a comment or another "
            "assignment (was %s)\n",
            run.set_path->c_str());
        return 1;
    }
    list_target target = settle_list_target(run);
    read_list_of(run, target);
    const rename_outcome renames = move_folders(run, target);
    if (std::optional<std::size_t> existing =
            find_assignment(run.current_assignments, *run.set_name)) {
        run.current_assignments.replace_path(*existing, path);
    } else {
        append_assignment(run.current_assignments, *run.set_name, path);
    }
    if (!write_list_file(run, target))
        return 1;
    finish_rename_journal(run, target, renames);
    // Shells unescape the list; a reader that takes the text between the quotes as it stands
    // does not, and would show another path than the one stored.
    if (std::strpbrk(path.c_str(), shell_specials) != nullptr)
        std::fprintf(stderr,
                     "%s is written with a backslash before each \", \\, $ and `; a program "
                     "that reads the list without unescaping it shows those backslashes\n",
                     run.set_path->c_str());
    return 0;
}

int run_steps(run_state& run) {
    // Every path of a run hangs off the home directory: without one nothing is touched.
    home_directory(run);
    read_settings(run);
    if (run.encoding_name && !open_name_converter(run))
        return 1;
    if (run.set_name)
        return set_one_assignment(run);
    // A --rename is asked for by a person, as a --set is.
    if (!run.settings_enabled && !run.rename_mode)
        return 0;
    read_defaults_file(run);
    list_target target = settle_list_target(run);
    read_list_of(run, target);
    // Directories made now would be made again by every run that cannot save the list.
    if (run.list_unreadable && !target.dummy)
        return write_list_file(run, target) ? 0 : 1;
    bool list_was_empty = run.current_assignments.empty();
    const rename_outcome renames = move_folders(run, target);
    reconcile_defaults(run, renames.previewed);
    // The list is written after moves even when they changed no entry, so that the journal
    // can go.
    const bool list_written = run.list_changed || renames.journal_pending;
    if (list_written && !write_list_file(run, target))
        return 1;
    if (renames.journal_pending) {
        finish_rename_journal(run, target, renames);
    } else if (!run.dummy_target &&
               (run.rename_mode || (list_written && (list_was_empty || run.force_mode)))) {
        write_locale_file(run, target.lock);
    }
    return renames.status;
}

}  // namespace

std::optional<std::string> catalogue_directory(const char* built_in) {
    if (is_directory(built_in))
        return std::string(built_in);
    for (const std::string& element : split_colon_list(std::getenv("XDG_DATA_DIRS"))) {
        std::string candidate = join_text(element, "/", "locale");
        if (is_directory(candidate))
            return candidate;
    }
    return std::nullopt;
}

void run_program(int argc, char** argv, const char* built_in_catalogue_dir) {
    end_runs_on_refused_memory();
    start_up(built_in_catalogue_dir);
    std::span<char* const> arguments(argv, static_cast<std::size_t>(argc));
    command_line options = parse_command_line(arguments.empty() ? arguments : arguments.subspan(1));
    switch (options.outcome) {
        case command_outcome::help:
            std::printf("%s\n", usage_line);
            std::exit(0);
        case command_outcome::version:
            std::fputs(version_text("xdg-homeplaces-update").c_str(), stdout);
            std::exit(0);
        case command_outcome::invalid_argument:
            std::printf("Invalid argument %s\n", options.offending.c_str());
            std::exit(1);
        case command_outcome::invalid_set_name:
            std::printf("directory name must be letters, digits and '_' only (was %s)\n",
                        options.offending.c_str());
            std::exit(1);
        case command_outcome::rename_conflict:
            std::printf("--rename cannot be combined with %s\n%s\n", options.offending.c_str(),
                        usage_line);
            std::exit(1);
        case command_outcome::relative_set_path:
            std::printf("directory value must be absolute path (was %s)\n",
                        options.offending.c_str());
            std::exit(1);
        case command_outcome::run:
            break;
    }
    run_state run;
    run.force_mode = options.force_mode;
    run.rename_mode = options.rename_mode;
    run.dummy_target = std::move(options.dummy_target);
    run.set_name = std::move(options.set_name);
    run.set_path = std::move(options.set_path);
    std::exit(run_steps(run));
}

}  // namespace updater
