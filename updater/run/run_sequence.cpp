// SPDX-License-Identifier: MIT
#include "run/run_sequence.h"

#include <libintl.h>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>

#include "formats/list_reader.h"
#include "formats/list_syntax.h"
#include "run/command_line.h"
#include "run/run_end_message.h"
#include "steps/configuration_search.h"
#include "steps/defaults_file.h"
#include "steps/folder_renaming.h"
#include "steps/list_file.h"
#include "steps/list_target.h"
#include "steps/locale_file.h"
#include "steps/name_localisation.h"
#include "steps/reconciliation.h"
#include "steps/rename_journal.h"
#include "steps/settings_file.h"
#include "support/directory_paths.h"
#include "support/home_relative_path.h"
#include "support/memory_refusal.h"
#include "support/text_utilities.h"
#include "support/version_text.h"

namespace updater {

namespace {

constexpr const char* text_domain = "xdg-homeplaces";

// A journal of renamed folders goes once the list written names the folders where they now
// are; the locale file then records the language the names were made for. False when the
// locale file was not saved.
[[nodiscard]] bool finish_rename_journal(run_state& run, const list_target& target,
                                         const rename_outcome& renames) {
    if (!renames.journal_pending)
        return true;
    remove_rename_journal(target);
    return write_locale_file(run, target.lock);
}

int set_one_assignment(run_state& run) {
    const run_options& options = run.options;
    std::string path = home_relative_path(run.home, *options.set_path);
    // The reader keeps a hand-edited line from being swallowed into the path before it, so a
    // path with such a line in it would come back cut; to a reader that breaks lines at a
    // carriage return too, such a line may follow one.
    std::string broken_at_returns = path;
    std::replace(broken_at_returns.begin(), broken_at_returns.end(), '\r', '\n');
    if (!path_reads_back(path) || !path_reads_back(broken_at_returns)) {
        std::printf(
            "directory value has a line that would read as a comment or another "
            "assignment (was %s)\n",
            options.set_path->c_str());
        return 1;
    }
    list_target target;
    if (step_result failure = settle_list_target(run, target))
        return say_run_end(*failure);
    if (step_result failure = read_list_of(run, target))
        return say_run_end(*failure);
    const rename_outcome renames = finish_journal_and_rename(run, target);
    say_rename_report(renames.report);
    if (std::optional<std::size_t> existing =
            find_assignment(run.current_assignments, *options.set_name)) {
        run.current_assignments.replace_path(*existing, path);
    } else {
        run.current_assignments.append(*options.set_name, path);
    }
    if (step_result failure =
            write_list_file(run.current_assignments, target.written(), target.lock))
        return say_run_end(*failure);
    // A --set asks for one entry: whether the locale file was saved does not change its status.
    static_cast<void>(finish_rename_journal(run, target, renames));
    // Shells unescape the list; a reader that takes the text between the quotes as it stands
    // does not, and would show another path than the one stored.
    if (std::strpbrk(path.c_str(), shell_specials) != nullptr)
        std::fprintf(stderr,
                     "%s is written with a backslash before each \", \\, $ and `; a program "
                     "that reads the list without unescaping it shows those backslashes\n",
                     options.set_path->c_str());
    if (path.find_first_of("\n\r") != std::string::npos)
        std::fprintf(stderr,
                     "%s holds a newline or a carriage return; a program that reads the list "
                     "a line at a time, or takes a carriage return for a line's end, reads "
                     "another path\n",
                     options.set_path->c_str());
    return 0;
}

// A login with nothing to write takes no lock, so that a configuration directory it cannot
// write (a read-only mount, a list without a lock file beside it) does not fail it, and walks
// to the list once. One that must write reads the list again under the lock and decides
// again. The run's status when it ends here; nothing when it goes on to write.
std::optional<int> ends_without_writing(run_state& run, const list_target& seen) {
    if (!may_be_left_unlocked(seen) || rename_journal_lies_beside(seen))
        return std::nullopt;
    if (step_result failure = read_list_of(run, seen))
        return say_run_end(*failure);
    std::string messages;
    if (!run.list_changed && !reconciliation_writes(run, messages)) {
        hint_at_renaming(run, seen);
        std::fputs(messages.c_str(), stderr);
        return 0;
    }
    run.current_assignments = assignment_list();
    run.list_changed = false;
    return std::nullopt;
}

}  // namespace

int run_steps(run_state& run, rename_report* renamed) {
    // Before the settings and the defaults, which would be read from there too.
    const list_target seen = look_at_list_target(run);
    if (step_result refused = refuse_shared_place(seen))
        return say_run_end(*refused);
    read_settings(run);
    if (run.encoding_name) {
        if (step_result failure = open_name_converter(run))
            return say_run_end(*failure);
    }
    if (run.options.set_name)
        return set_one_assignment(run);
    // The names would be the C locale's, not the session's language's.
    if (run.options.rename_mode && !run.locale_installed)
        return say_run_end(run_end{end_reason::locale_not_installed});
    // A --rename is asked for by a person, as a --set is.
    if (!run.settings_enabled && !run.options.rename_mode)
        return 0;
    if (step_result failure = read_defaults_file(run))
        return say_run_end(*failure);
    if (!run.options.previews() && !run.options.rename_mode) {
        if (std::optional<int> status = ends_without_writing(run, seen))
            return *status;
    }
    list_target target;
    if (step_result failure = settle_list_target(run, target))
        return say_run_end(*failure);
    if (step_result failure = read_list_of(run, target))
        return say_run_end(*failure);
    bool list_was_empty = run.current_assignments.empty();
    const rename_outcome renames = finish_journal_and_rename(run, target);
    say_rename_report(renames.report);
    if (renamed != nullptr)
        *renamed = renames.report;
    if (!run.options.rename_mode)
        hint_at_renaming(run, target);
    reconcile_defaults(run, renames.previewed);
    // The list is written after moves even when they changed no entry, so that the journal
    // can go.
    const bool list_written = run.list_changed || renames.journal_pending;
    if (list_written) {
        if (step_result failure =
                write_list_file(run.current_assignments, target.written(), target.lock))
            return say_run_end(*failure);
    }
    const run_options& options = run.options;
    bool locale_saved = true;
    if (renames.journal_pending) {
        locale_saved = finish_rename_journal(run, target, renames);
    } else if (!options.previews() &&
               (options.rename_mode || (list_written && (list_was_empty || options.force_mode)))) {
        locale_saved = write_locale_file(run, target.lock);
    }
    // The folders a --rename moved are named for a language that nothing then records.
    return options.rename_mode && !locale_saved ? 1 : renames.status;
}

bool start_up(const char* built_in_catalogue_dir) {
    const bool locale_installed = std::setlocale(LC_ALL, "") != nullptr;
    if (auto directory = catalogue_directory(built_in_catalogue_dir)) {
        bindtextdomain(text_domain, directory->c_str());
    }
    bind_textdomain_codeset(text_domain, "UTF-8");
    textdomain(text_domain);
    return locale_installed;
}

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
    const bool locale_installed = start_up(built_in_catalogue_dir);
    std::span<char* const> arguments(argv, static_cast<std::size_t>(argc));
    command_line command = parse_command_line(arguments.empty() ? arguments : arguments.subspan(1));
    switch (command.outcome) {
        case command_outcome::help:
            std::printf("%s\n", usage_line);
            std::exit(0);
        case command_outcome::version:
            std::fputs(version_text("xdg-homeplaces-update").c_str(), stdout);
            std::exit(0);
        case command_outcome::invalid_argument:
            std::printf("Invalid argument %s\n", command.offending.c_str());
            std::exit(1);
        case command_outcome::invalid_set_name:
            std::printf("directory name must be letters, digits and '_' only (was %s)\n",
                        command.offending.c_str());
            std::exit(1);
        case command_outcome::rename_conflict:
            std::printf("--rename cannot be combined with %s\n%s\n", command.offending.c_str(),
                        usage_line);
            std::exit(1);
        case command_outcome::relative_set_path:
            std::printf("directory value must be absolute path (was %s)\n",
                        command.offending.c_str());
            std::exit(1);
        case command_outcome::run:
            break;
    }
    run_state run;
    // Every path of a run hangs off the home directory: without one nothing is touched.
    std::optional<std::string> home = find_home_directory();
    if (!home)
        std::exit(say_run_end(run_end{end_reason::no_home}));
    run.home = std::move(*home);
    run.options = std::move(command.options);
    run.locale_installed = locale_installed;
    std::exit(run_steps(run));
}

}  // namespace updater
