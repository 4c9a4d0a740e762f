// SPDX-License-Identifier: MIT
#include "support/folder_move.h"

namespace updater {

namespace {

std::string moved_between(std::string_view from, std::string_view to, std::string_view path) {
    if (!lies_in(path, from))
        return std::string(path);
    std::string moved(to);
    moved.append(path.substr(from.size()));
    return moved;
}

}  // namespace

std::string normal_form(std::string_view path) {
    std::string normal;
    normal.reserve(path.size());
    for (char c : path) {
        if (c != '/' || normal.empty() || normal.back() != '/')
            normal.push_back(c);
    }
    if (normal.size() > 1 && normal.back() == '/')
        normal.pop_back();
    return normal;
}

bool lies_in(std::string_view path, std::string_view folder) {
    if (!path.starts_with(folder))
        return false;
    return path.size() == folder.size() || path[folder.size()] == '/' || folder == "/";
}

std::string path_after_move(const folder_move& move, std::string_view path) {
    return moved_between(move.old_path, move.new_path, path);
}

std::string path_before_moves(std::span<const folder_move> moves, std::string_view path) {
    std::string before(path);
    for (auto move = moves.rbegin(); move != moves.rend(); ++move)
        before = moved_between(move->new_path, move->old_path, before);
    return before;
}

std::string path_after_moves(std::span<const folder_move> moves, std::string_view path) {
    std::string after(path);
    for (const folder_move& move : moves)
        after = path_after_move(move, after);
    return after;
}

}  // namespace updater
