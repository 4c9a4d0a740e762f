// SPDX-License-Identifier: MIT
#pragma once
// One folder of the home renamed to its name in another language, and where the paths that
// lay in it are afterwards.

#include <span>
#include <string>
#include <string_view>

namespace updater {

struct folder_move {
    std::string name;      // the list name whose folder it is
    std::string old_path;  // full paths, in normal form
    std::string new_path;

    bool operator==(const folder_move&) const = default;
};

// The path without repeated or final '/', as directories made and looked for are compared.
std::string normal_form(std::string_view path);

// Whether `path` is `folder` or lies inside it; both in normal form.
bool lies_in(std::string_view path, std::string_view folder);

// Where `path`, in normal form, is once the folder has moved; elsewhere it stays as it is.
std::string path_after_move(const folder_move& move, std::string_view path);

// Where a path named as it is after all the moves lies before them.
std::string path_before_moves(std::span<const folder_move> moves, std::string_view path);

// Where a path lies after all the moves.
std::string path_after_moves(std::span<const folder_move> moves, std::string_view path);

}  // namespace updater
