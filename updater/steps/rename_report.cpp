// SPDX-License-Identifier: MIT
#include "steps/rename_report.h"

#include <cstdio>

#include "support/error_text.h"

namespace updater {

namespace {

std::string reason_text(const folder_result& folder) {
    const std::string& new_path = folder.new_path;
    switch (folder.reason) {
        case stay_reason::other_owner:
            return "it belongs to another user";
        case stay_reason::holds_list:
            return "it holds homeplaces.dirs";
        case stay_reason::holds_configuration:
            return "it holds the configuration directory";
        case stay_reason::new_place_inside:
            return new_path + " lies inside it";
        case stay_reason::new_name_not_folder:
            return new_path + " exists and is not a directory";
        case stay_reason::new_name_not_empty:
            return new_path + " exists and is not empty";
        case stay_reason::other_file_system:
            return new_path + " is on another file system";
        case stay_reason::new_name_in_use:
        case stay_reason::reached_through_link:
        case stay_reason::renames_not_recorded:
        case stay_reason::system_error:
            break;
    }
    return error_text(folder.error);
}

void say_folder(const folder_result& folder, bool preview) {
    const char* name = folder.name.c_str();
    const char* old_path = folder.old_path.c_str();
    const char* new_path = folder.new_path.c_str();
    switch (folder.fate) {
        case folder_fate::renamed:
            std::printf("%s %s directory from %s to %s\n", preview ? "Would rename" : "Renamed",
                        name, old_path, new_path);
            break;
        case folder_fate::adopted:
            std::printf("%s %s directory %s, renamed from %s by hand\n",
                        preview ? "Would adopt" : "Adopted", name, new_path, old_path);
            break;
        case folder_fate::stayed:
            std::fprintf(stderr, "%s directory stays at %s: %s\n", name, old_path,
                         reason_text(folder).c_str());
            break;
        case folder_fate::left_over:
            std::printf("%s stays as it is: %s names %s already; move what it holds by hand\n",
                        old_path, name, new_path);
            break;
        case folder_fate::link_left:
            std::fprintf(stderr,
                         "%s stays at %s: it reaches %s through a link, which still names the "
                         "old folder\n",
                         name, old_path, new_path);
            break;
        case folder_fate::unrecorded:
            break;
    }
}

}  // namespace

void say_rename_report(const rename_report& report) {
    for (const folder_result& folder : report.folders)
        say_folder(folder, report.preview);
    if (report.nothing_to_rename)
        std::puts("Nothing to rename: the folders have this language's names already");
    if (report.not_recorded)
        std::fputs("Can't save homeplaces.renames; no folder was renamed\n", stderr);
}

}  // namespace updater
