// SPDX-License-Identifier: MIT
// The list file: what the reader accepts, what the writer produces, and that they agree.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "formats/list_reader.h"
#include "formats/list_writer.h"
#include "formats/shell_position.h"
#include "sandbox_home.h"
#include "steps/list_file.h"
#include "steps/run_state.h"
#include "support/line_reader.h"
#include "support/text_utilities.h"
#include "unit_fixture.h"

namespace {

using updater::dir_assignment;
using updater_testing::unit_test;
using ListFile = unit_test;

// Checks the list format from both sides, first with tables that pass single lines through the
// parser and the formatter, then through real files. In the file tests, assignments go from
// run.current_assignments to disk with write_list() and come back with read_list(), and the list
// is emptied in between wherever it held something. Setting run.dummy_target sends the output to
// another path and leaves the user's list alone. The last test needs no file: it works on the
// assignment container itself, with enough entries to span several of its blocks.
std::string header() {
    return std::string(updater::list_file_header);
}

TEST(ParseListLine, AcceptsTheWriterFormatAndItsLooserForms) {
    struct row {
        std::string line;
        std::optional<dir_assignment> result;
    } rows[] = {
        {R"(XDG_DESKTOP_DIR="$HOME/Desktop")", dir_assignment{"DESKTOP", "Desktop"}},
        {R"(XDG_DESKTOP_DIR="$HOME")", dir_assignment{"DESKTOP", ""}},
        {R"(XDG_DESKTOP_DIR="$HOME/")", dir_assignment{"DESKTOP", ""}},
        {R"(XDG_DESKTOP_DIR="$HOME)", dir_assignment{"DESKTOP", ""}},
        {R"(XDG_DOWNLOAD_DIR="/data/dl")", dir_assignment{"DOWNLOAD", "/data/dl"}},
        {R"(XDG_MUSIC_DIR="$HOME/My \"Best\" Songs")",
         dir_assignment{"MUSIC", R"(My "Best" Songs)"}},
        {R"(XDG_MUSIC_DIR="$HOME/Music)", dir_assignment{"MUSIC", "Music"}},
        {R"(XDG_MUSIC_DIR="$HOME/Music" # comment)", dir_assignment{"MUSIC", "Music"}},
        {R"(XDG_MUSIC_DIR "$HOME/Music")", dir_assignment{"MUSIC", "Music"}},
        {"XDG_MUSIC_DIR=\t \"$HOME/Music\"", dir_assignment{"MUSIC", "Music"}},
        {"\tXDG_MUSIC_DIR=\"$HOME/Music\"", dir_assignment{"MUSIC", "Music"}},
        {R"(XDG_A_DIR_DIR="/x")", dir_assignment{"A_DIR", "/x"}},
        {R"(XDG_X_DIR="$HOME/a\$b\`c\\d")", dir_assignment{"X", "a$b`c\\d"}},
        {R"(XDG_X_DIR="/a\)", dir_assignment{"X", "/a\\"}},  // a lone final backslash stays
        {R"(XDG_X_DIR="/a\"b)", dir_assignment{"X", "/a\"b"}},
        {"XDG_X_DIR=\"/a\rb\"", dir_assignment{"X", "/a\rb"}},
        // Escapes back to back, at either end of the value and right before the closing quote.
        {R"(XDG_X_DIR="/\\\"\$")", dir_assignment{"X", "/\\\"$"}},
        {R"(XDG_X_DIR="/a\"")", dir_assignment{"X", "/a\""}},
        {R"(XDG_X_DIR="/a\\")", dir_assignment{"X", "/a\\"}},
        // More than a comment after the closing quote: a shell reads more than the assignment.
        {R"(XDG_X_DIR="/a\"b"c")", std::nullopt},
        {R"(XDG_ONE_DIR="/srv/one" XDG_TWO_DIR="/srv/two")", std::nullopt},
        {R"(XDG_FOUR_DIR="/four" && XDG_FIVE_DIR="/five")", std::nullopt},
        {R"(XDG_A_DIR="/a"; export XDG_EXTRA_DIR)", std::nullopt},
        {R"(XDG_MUSIC_DIR="$HOME"/Music/Best)", std::nullopt},
        {R"(XDG_A_DIR="/a"#no comment)", std::nullopt},
        {"XDG_A_DIR=\"/a\"\r", std::nullopt},
        {"XDG_A_DIR=\"/a\" \t ", dir_assignment{"A", "/a"}},
        {"XDG_A_DIR=\"/a\"\t#", dir_assignment{"A", "/a"}},
        {R"(XDG_X_DIR="/a\qb\)", dir_assignment{"X", "/aqb\\"}},
        {R"(XDG_X_DIR="$HOME/\$x")", dir_assignment{"X", "$x"}},
        {"XDG_X_DIR=\"/" + std::string(100000, 'x') + "\\\"\"",
         dir_assignment{"X", "/" + std::string(100000, 'x') + "\""}},
        {R"(XDG_DESKTOP_DIR="$HOMEDIR/x")", std::nullopt},
        {R"(XDG_DESKTOP_DIR="Desktop")", std::nullopt},
        {R"(XDG_MUSIC_DIR = "$HOME/Music")", std::nullopt},
        {R"(XDG_MUSIC_DIR=$HOME/Music)", std::nullopt},
        {R"(# XDG_MUSIC_DIR="$HOME/Music")", std::nullopt},
        {R"(MUSIC_DIR="$HOME/Music")", std::nullopt},
        {"XDG_", std::nullopt},
        {"XDG_MUSIC_DIR", std::nullopt},
        {R"(XDG__DIR="/x")", std::nullopt},
        {R"(XDG_MUSIC="/x")", std::nullopt},
        {"", std::nullopt},
    };
    for (const row& r : rows) {
        EXPECT_EQ(updater::parse_list_line(r.line), r.result) << r.line;
    }
}

// After each line of a text, whether a shell stands between commands outside every construct.
TEST(ShellPosition, TellsTheTopFromWithinEveryConstruct) {
    struct row {
        std::string text;
        std::vector<bool> at_top;  // after each line
    } rows[] = {
        {"a=1\nb=\"2\" # it's\n", {true, true}},
        {"if true; then\n  x=1\nelif false; then :\nfi\n", {false, false, false, true}},
        {"case x in\nx) y=1 ;;\n(*) z=2\nesac\n", {false, false, false, true}},
        {"case x\nin x|y) :;;\nesac; x=1\n", {false, false, true}},
        {"while false; do\n:\ndone\nfor i in a b\ndo :; done\n", {false, false, true, false, true}},
        {"{ x=1\n} && y=1\n", {false, true}},
        {"f() { x=1; }\nf()\n{\n:\n}\n", {true, false, false, false, true}},
        {"x=$((1 + 2))\ny=$(\n:)\n", {true, false, true}},
        {"echo a#b # c (\n", {true}},
        {"x='a\nb'\n", {false, true}},
        {"x=\"a\\\"\nb\"\n", {false, true}},
        {"echo ${x:-\"}\"}\n", {true}},
        {"x=`echo \"a\nb\"`\n", {false, true}},
        {"cat <<-\"EOF\"\n\tbody\n\tEOF\nx=1\n", {false, false, true, true}},
        {"cat <<E1 <<E2\nE2\nE1\nE2\n", {false, false, false, true}},
        {"cat <<'E O'\nx=')'\nE O\n", {false, false, true}},
        {": <<<word\nx=1\n", {true, true}},
        {"true &&\nfalse ||\n:\ntrue |\n:\n", {false, false, true, false, true}},
        {"true \\\n&& false\necho it\\'s\n", {false, true, true}},
        {std::string("x='1\0'\n", 7), {true}},
        // What it cannot follow counts as within a construct from there on.
        {"esac\nx=1\n", {false, false}},
        {"fi\nx=1\n", {false, false}},
        {"x=1 )\ny=1\n", {false, false}},
        {"function f {\n:\n}\nx=1\n", {false, false, false, false}},
    };
    for (const row& r : rows) {
        updater::shell_position position;
        std::vector<bool> at_top;
        std::string_view text = r.text;
        while (!text.empty()) {
            const std::size_t newline = text.find('\n');
            updater::read_shell_line(position, text.substr(0, newline));
            at_top.push_back(updater::at_top(position));
            text.remove_prefix(std::min(newline + 1, text.size()));
        }
        EXPECT_EQ(at_top, r.at_top) << r.text;
    }
}

TEST(FormatListLine, PrefixesRelativePathsAndEscapesShellCharacters) {
    struct row {
        dir_assignment assignment;
        std::string line;
    } rows[] = {
        {{"MUSIC", "Music"}, "XDG_MUSIC_DIR=\"$HOME/Music\"\n"},
        {{"DESKTOP", ""}, "XDG_DESKTOP_DIR=\"$HOME/\"\n"},
        {{"PUBLICSHARE", "/srv/share"}, "XDG_PUBLICSHARE_DIR=\"/srv/share\"\n"},
        {{"X", "a$b`c\\d\"e"}, "XDG_X_DIR=\"$HOME/a\\$b\\`c\\\\d\\\"e\"\n"},
        {{"X", "/a\nb 'c'"}, "XDG_X_DIR=\"/a\nb 'c'\"\n"},
    };
    for (const row& r : rows)
        EXPECT_EQ(updater::format_list_line(r.assignment), r.line);
}

TEST_F(ListFile, WrittenListReadsBackUnchangedWithHeaderAndOwnerOnlyMode) {
    const updater::assignment_list written = {
        {"DESKTOP", "Desktop"},
        {"HOME", ""},
        {"SHARE", "/srv/My \"Best\" $HOME `x` \\y"},
        {"TABS", "a\tb  "},
        {"NEWLINES", "first\nsecond\n\n\"third\" \\\n"},
        {"ENDS", "/x\n"},
        {"PIECES", "/a\nXDG_x\n  b # c\n\\\"`$\n"},
        // Far beyond any fixed line buffer: the path must come back whole.
        {"DEEP", std::string(4000, 'd') + "/end"},
        // Longer than the writer's chunk, escapes on both sides of it, and a name as long.
        {"LONG", std::string(20000, 'l') + "$`\"\\" + std::string(5000, 'm') + "\\"},
        {std::string(9000, 'N'), "/n"},
    };
    run.current_assignments = written;
    ASSERT_TRUE(write_list());

    std::string expected = header();
    for (const updater::assignment_view a : written)
        expected += updater::format_list_line(a);
    EXPECT_EQ(testing_support::read_file(list_path()), expected);
    EXPECT_EQ(testing_support::file_mode(list_path()), 0600);
    EXPECT_EQ(testing_support::file_mode(config_home), 0700);

    run.current_assignments.clear();
    read_list();
    EXPECT_EQ(run.current_assignments, written);
}

// When the closing quote is missing, the reader looks ahead for a line that ends in an unescaped
// quote. It joins the lines only if the whole stretch is something the formatter could have
// produced; if not, the first line counts alone and the lines after it are read on their own. So
// /a and then b" give the path "/a\nb", but with " # note" after that quote the path is just "/a",
// and the line b" # note is dropped as no assignment.
TEST_F(ListFile, ValueWithoutClosingQuoteContinuesOnlyAsTheWriterWouldHaveWritten) {
    struct row {
        std::string lines;
        updater::assignment_list result;
    } rows[] = {
        {"XDG_A_DIR=\"/a\nb\"\n", {{"A", "/a\nb"}}},
        {"XDG_A_DIR=\"/a\nmid \\\" \\\\\n\nend\"\nXDG_B_DIR=\"/b\"\n",
         {{"A", "/a\nmid \" \\\n\nend"}, {"B", "/b"}}},
        // Lines that the writer cannot have continued keep their own meaning.
        {"XDG_MUSIC_DIR=\"$HOME/Music\nXDG_VIDEOS_DIR=\"$HOME/Videos\"\n",
         {{"MUSIC", "Music"}, {"VIDEOS", "Videos"}}},
        {"XDG_MUSIC_DIR=\"$HOME/Music\n# note\n", {{"MUSIC", "Music"}}},
        {"XDG_A_DIR=\"/a\nb\" # note\nXDG_B_DIR=\"/b\n", {{"A", "/a"}, {"B", "/b"}}},
        {"XDG_A_DIR=\"/a\nXDG_B_DIR=\"/b\nc\"", {{"A", "/a"}, {"B", "/b\nc"}}},
        // The writer puts "$HOME/" before a relative path and escapes every \ ` $ and ".
        {"XDG_A_DIR=\"$HOME\nb\"\n", {{"A", ""}}},
        {"XDG_A_DIR=\"$HOME//a\nb\"\n", {{"A", "/a"}}},
        {" XDG_A_DIR=\"/a\nb\"\n", {{"A", "/a"}}},
        {"XDG_A_DIR \"/a\nb\"\n", {{"A", "/a"}}},
        {"XDG_A_DIR=\"$HOME/a\n$x\"\n", {{"A", "a"}}},
        {"XDG_A_DIR=\"/a\n`x`\"\n", {{"A", "/a"}}},
        {"XDG_A_DIR=\"/a$x\nb\"\n", {{"A", "/a$x"}}},
        {"XDG_A_DIR=\"/a\\\nb\"\n", {{"A", "/a\\"}}},
        {"XDG_A_DIR=\"/a\\q\nb\"\n", {{"A", "/aq"}}},
        {"XDG_A_DIR=\"/a\nb\nc\\\nd\"\n", {{"A", "/a"}}},
        // A comment or a line that begins like an assignment always stands on its own.
        {"XDG_DESKTOP_DIR=\"$HOME/Desktop\nXDG_MUSIC_DIR=/srv/music\"\n", {{"DESKTOP", "Desktop"}}},
        {"XDG_A_DIR=\"/a\n\t XDG_B_DIR /b\"\n", {{"A", "/a"}}},
        {"XDG_A_DIR=\"/a\n  # b\"\nXDG_B_DIR=\"/b\"\n", {{"A", "/a"}, {"B", "/b"}}},
        {"XDG_A_DIR=\"/a\nb\n#c\"\nXDG_B_DIR=\"/b\n", {{"A", "/a"}, {"B", "/b"}}},
        {"XDG_A_DIR=\"/a\nb\nXDG_B_DIR=\"/b\"\n", {{"A", "/a"}, {"B", "/b"}}},
        // Lines that only start with XDG_ are no assignment, and may be pieces of a path.
        {"XDG_A_DIR=\"/a\nXDG_x\nXDG__DIR=y\nXDG_MUSIC=z\"\n",
         {{"A", "/a\nXDG_x\nXDG__DIR=y\nXDG_MUSIC=z"}}},
        {"XDG_A_DIR=\"$HOME/a\n\n  b # c\"\n", {{"A", "a\n\n  b # c"}}},
        // A closing line whose quote is escaped does not close the path.
        {"XDG_A_DIR=\"/a\nb\\\"\nc\"\n", {{"A", "/a\nb\"\nc"}}},
        {"XDG_A_DIR=\"/a\nb\\\"\n", {{"A", "/a"}}},
        {"XDG_A_DIR=\"/a\nb", {{"A", "/a"}}},
    };
    for (const row& r : rows) {
        // The file is overwritten and the list cleared for each row, so no row sees entries of the
        // one before.
        testing_support::write_file(list_path(), r.lines);
        run.current_assignments.clear();
        read_list();
        EXPECT_EQ(run.current_assignments, r.result) << r.lines;
    }
}

TEST_F(ListFile, RewriteKeepsEveryOtherLineInPlaceAndCommentsOutWhatNoReaderTakes) {
    const std::string not_in_form = "# not read, write XDG_NAME_DIR=\"PATH\": ";
    struct row {
        std::string file;
        std::string rewritten;  // after the header
        updater::assignment_list read;
    } rows[] = {
        {"# mine\n\nXDG_MUSIC_DIR=\"$HOME/Music\"\n  # indented\nexport EDITOR=vi\n",
         "# mine\n\nXDG_MUSIC_DIR=\"$HOME/Music\"\n  # indented\nexport EDITOR=vi\n",
         {{"MUSIC", "Music"}}},
        // Lines a shell takes for directory assignments that the list does not read.
        {"XDG_DOWNLOAD_DIR=/data/downloads\nXDG_DOCUMENTS_DIR='/data/docs'\n"
         "XDG_MUSIC_DIR = \"$HOME/Music\"\nexport XDG_X_DIR=\"/x\"\nXDG_D_DIR=\"Desktop\"\n"
         "XDG__DIR=\"/e\"\nXDG_V_DIR\n",
         not_in_form + "XDG_DOWNLOAD_DIR=/data/downloads\n" + not_in_form +
             "XDG_DOCUMENTS_DIR='/data/docs'\n" + not_in_form +
             "XDG_MUSIC_DIR = \"$HOME/Music\"\n" + not_in_form + "export XDG_X_DIR=\"/x\"\n" +
             not_in_form + "XDG_D_DIR=\"Desktop\"\n" + not_in_form + "XDG__DIR=\"/e\"\n" +
             not_in_form + "XDG_V_DIR\n",
         {}},
        // Any name is read, as every reader of the list reads it, also one a shell cannot set.
        {"XDG_A-B_DIR=\"/x\"\nXDG_-h_DIR=\"/y\"\n",
         "XDG_A-B_DIR=\"/x\"\nXDG_-h_DIR=\"/y\"\n",
         {{"A-B", "/x"}, {"-h", "/y"}}},
        // Lines that only resemble one stay as they are.
        {"XDG_MUSIC=\"/x\"\nXDG_X=1 # _DIR \nXDG_A_DIRS=/a\n",
         "XDG_MUSIC=\"/x\"\nXDG_X=1 # _DIR \nXDG_A_DIRS=/a\n",
         {}},
        // A later line of a name is what a shell would take: it is kept, and read by nobody.
        {"XDG_MUSIC_DIR=\"$HOME/Music\"\nXDG_MUSIC_DIR \"/srv/music\" # no\n"
         "XDG_A_DIR=\"/a\nb\"\nXDG_A_DIR=\"/a\nc\"\n",
         "XDG_MUSIC_DIR=\"$HOME/Music\"\n"
         "# not read, XDG_MUSIC_DIR is given above: XDG_MUSIC_DIR \"/srv/music\" # no\n"
         "XDG_A_DIR=\"/a\nb\"\n# not read, XDG_A_DIR is given above: XDG_A_DIR=\"/a\n# c\"\n",
         {{"MUSIC", "Music"}, {"A", "/a\nb"}}},
        // Later lines of a name one after another: each says so, a path's later lines too;
        // one whose quote never closes, which a shell reads on from, stays as it stands, and
        // so does the comment after it.
        {"XDG_A_DIR=\"/a\"\nXDG_A_DIR=\"/b\"\nXDG_A_DIR=\"/c\nd\"\nXDG_A_DIR=\"/e\n# f\n",
         "XDG_A_DIR=\"/a\"\n# not read, XDG_A_DIR is given above: XDG_A_DIR=\"/b\"\n"
         "# not read, XDG_A_DIR is given above: XDG_A_DIR=\"/c\n# d\"\n"
         "XDG_A_DIR=\"/e\n# f\n",
         {{"A", "/a"}}},
        // A looser form is written as the writer writes it; a comment after it stays there.
        {"\tXDG_MUSIC_DIR \"$HOME/Music\"  # on the disk\nXDG_C_DIR=\"/c\n",
         "XDG_MUSIC_DIR=\"$HOME/Music\"  # on the disk\nXDG_C_DIR=\"/c\"\n",
         {{"MUSIC", "Music"}, {"C", "/c"}}},
        // More than a comment after the closing quote: the line is kept whole, and read by
        // nobody, a shell included.
        {"XDG_ONE_DIR=\"/srv/one\" XDG_TWO_DIR=\"/srv/two\"\nXDG_B_DIR=\"/b\"#not a comment\n"
         "XDG_MUSIC_DIR=\"$HOME\"/Music/Best\nXDG_A_DIR=\"/a\"; export XDG_EXTRA_DIR\n",
         not_in_form + "XDG_ONE_DIR=\"/srv/one\" XDG_TWO_DIR=\"/srv/two\"\n" + not_in_form +
             "XDG_B_DIR=\"/b\"#not a comment\n" + not_in_form +
             "XDG_MUSIC_DIR=\"$HOME\"/Music/Best\n" + not_in_form +
             "XDG_A_DIR=\"/a\"; export XDG_EXTRA_DIR\n",
         {}},
        // A kept line keeps every byte, a NUL byte and what follows it too; a line with one is
        // never read.
        {std::string("# a\0b\nXDG_A_DIR=\"/a\0b\"\n", 23),
         std::string("# a\0b\n", 6) + not_in_form + std::string("XDG_A_DIR=\"/a\0b\"\n", 17),
         {}},
        // Pieces of a path whose closing quote never came stay lines of their own.
        {"XDG_A_DIR=\"/a\nb\n\\$c", "XDG_A_DIR=\"/a\"\nb\n\\$c\n", {{"A", "/a"}}},
        // One whose quote a shell finds closed lines below stays as it was, and so do the lines
        // its quote holds.
        {"XDG_A_DIR=\"/a\n$x\nXDG_B_DIR=/b\n\"\nXDG_C_DIR=/c\n",
         "XDG_A_DIR=\"/a\n$x\nXDG_B_DIR=/b\n\"\n" + not_in_form + "XDG_C_DIR=/c\n",
         {{"A", "/a"}}},
        // The writer's own header, whole at the top, is the writer's; anything else is the user's.
        {std::string(updater::list_file_header) + "# mine\n", "# mine\n", {}},
        {"# This file is written by xdg-homeplaces-update\n# mine\n",
         "# This file is written by xdg-homeplaces-update\n# mine\n",
         {}},
        {"XDG_A_DIR=\"/a\"\n" + std::string(updater::list_file_header),
         "XDG_A_DIR=\"/a\"\n" + std::string(updater::list_file_header),
         {{"A", "/a"}}},
    };
    for (const row& r : rows) {
        testing_support::write_file(list_path(), r.file);
        run.current_assignments.clear();
        read_list();
        EXPECT_EQ(run.current_assignments, r.read) << r.file;
        ASSERT_TRUE(write_list());
        const std::string written = testing_support::read_file(list_path()).value_or("");
        EXPECT_EQ(written, header() + r.rewritten) << r.file;
        // Read and written again, the file stays as it is.
        run.current_assignments.clear();
        read_list();
        EXPECT_EQ(run.current_assignments, r.read) << r.file;
        ASSERT_TRUE(write_list());
        EXPECT_EQ(testing_support::read_file(list_path()), written) << r.file;
    }
}

TEST_F(ListFile, KeptLinesStayAroundTheAssignmentsTheyStoodBesideWhenThoseChange) {
    testing_support::write_file(
        list_path(),
        "# top\nXDG_A_DIR=\"/a\" # about a\n# between\nXDG_B_DIR=\"/b\"\t# about b\n# end\n");
    read_list();
    run.current_assignments.replace_path(0, "");
    run.current_assignments.replace_path(1, "/b\nc");
    run.current_assignments.append("NEW", "New");
    ASSERT_TRUE(write_list());
    // After a path over two lines, its comment goes on a line of its own.
    EXPECT_EQ(testing_support::read_file(list_path()),
              header() +
                  "# top\nXDG_A_DIR=\"$HOME/\" # about a\n# between\nXDG_B_DIR=\"/b\nc\"\n"
                  "\t# about b\n# end\nXDG_NEW_DIR=\"$HOME/New\"\n");
    run.current_assignments.clear();
    read_list();
    EXPECT_EQ(run.current_assignments,
              (updater::assignment_list{{"A", ""}, {"B", "/b\nc"}, {"NEW", "New"}}));
    // A copy keeps them too.
    updater::assignment_list copy = run.current_assignments;
    EXPECT_EQ(copy.kept_lines(), run.current_assignments.kept_lines());
}

TEST_F(ListFile, ReadErrorIsToldApartFromTheEndOfTheList) {
    testing_support::make_directories(dir / "directory");
    const int directory = open((dir / "directory").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(directory, 0);
    updater::assignment_list list;
    EXPECT_FALSE(updater::read_list_lines(directory, list));
    close(directory);
    EXPECT_TRUE(list.empty());

    testing_support::write_file(dir / "unfinished", "XDG_A_DIR=\"/a\"\nXDG_B_DIR=\"/b");
    const int unfinished = open((dir / "unfinished").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(unfinished, 0);
    EXPECT_TRUE(updater::read_list_lines(unfinished, list));
    close(unfinished);
    EXPECT_EQ(list, (updater::assignment_list{{"A", "/a"}, {"B", "/b"}}));
}

TEST_F(ListFile, StreamedLinesComeInPiecesNoLongerThanTheBufferAndJoinToTheLines) {
    using namespace std::string_literals;
    const std::string text = "ab\0c\nlonger line\n\n\nlast"s;
    const std::vector<std::string> lines = {"ab\0c"s, "longer line", "", "", "last"};
    testing_support::write_file(dir / "lines", text);
    for (std::size_t size : {1, 2, 3, 4, 5, 11, 12, 64}) {
        const int descriptor = open((dir / "lines").c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(descriptor, 0);
        updater::line_stream stream(descriptor, size);
        std::vector<std::string> read;
        std::string line;
        std::string_view piece;
        bool whole = false;
        bool failed = false;
        while (updater::read_line_piece(stream, piece, whole, failed)) {
            EXPECT_LE(piece.size(), size);
            line.append(piece);
            if (whole)
                read.push_back(std::exchange(line, {}));
        }
        close(descriptor);
        EXPECT_FALSE(failed);
        EXPECT_EQ(read, lines) << "buffer of " << size;
    }

    const int directory = open(dir.path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(directory, 0);
    updater::line_stream stream(directory);
    std::string_view piece;
    bool whole = false;
    bool failed = false;
    const bool got = updater::read_line_piece(stream, piece, whole, failed);
    const int error = errno;
    EXPECT_FALSE(got);
    EXPECT_EQ(error, EISDIR);
    close(directory);
    EXPECT_TRUE(failed);
}

// Saving an empty list still creates the file; a skipped write would fail the comparison with the
// header.
TEST_F(ListFile, EmptyListIsTheHeaderAloneAndReadsBackEmpty) {
    ASSERT_TRUE(write_list());
    EXPECT_EQ(testing_support::read_file(list_path()), header());
    read_list();
    EXPECT_TRUE(run.current_assignments.empty());
}

// No save comes before this read, so it covers a user who has no list yet.
TEST_F(ListFile, MissingListFileAddsNothing) {
    read_list();
    EXPECT_TRUE(run.current_assignments.empty());
}

TEST_F(ListFile, DummyTargetDirectoryIsCreatedOneLevelOnly) {
    run.current_assignments = {{"MUSIC", "Music"}};
    run.options.dummy_target = dir / "new/out.dirs";
    ASSERT_TRUE(write_list());
    EXPECT_EQ(testing_support::file_mode(dir / "new"), 0700);
    EXPECT_EQ(testing_support::read_file(dir / "new/out.dirs"),
              header() + "XDG_MUSIC_DIR=\"$HOME/Music\"\n");
    EXPECT_FALSE(testing_support::exists(list_path()));

    // Without a '/', the file lands in the current directory.
    char* previous = getcwd(nullptr, 0);
    ASSERT_EQ(0, chdir(dir.path.c_str()));
    run.options.dummy_target = "plain.dirs";
    bool written = write_list();
    ASSERT_EQ(0, chdir(previous));
    free(previous);
    EXPECT_TRUE(written);
    EXPECT_TRUE(testing_support::exists(dir / "plain.dirs"));
}

TEST_F(ListFile, UnwritableTargetsFailWithTheirMessageAndLeaveNothing) {
    testing_support::write_file(dir / "file", "");
    testing_support::make_directories(dir / "directory");
    struct row {
        std::string target;
        std::string message;
    } rows[] = {
        {dir / "missing/parent/out", "Can't save homeplaces.dirs, failed to create directory\n"},
        {dir / "file/out", "Can't save homeplaces.dirs\n"},
        {dir / "file/sub/out", "Can't save homeplaces.dirs\n"},
        {dir / "directory", "Can't save homeplaces.dirs\n"},  // its open fails with EISDIR
        {dir / "directory/", "Can't save homeplaces.dirs\n"},
        {"/", "Can't save homeplaces.dirs\n"},
        {dir / "directory/..", "Can't save homeplaces.dirs\n"},
    };
    for (const row& r : rows) {
        run.options.dummy_target = r.target;
        testing::internal::CaptureStderr();
        EXPECT_FALSE(write_list()) << r.target;
        EXPECT_EQ(testing::internal::GetCapturedStderr(), r.message) << r.target;
    }
    EXPECT_EQ(updater_testing::directory_entries(dir.path),
              (std::vector<std::string>{"directory", "file", "home"}));
    EXPECT_EQ(testing_support::read_file(dir / "file"), "");
}

TEST(AssignmentList, KeepsOrderAcrossBlocksAndCopiesMovesAndReplacesLikeValues) {
    updater::assignment_list list;
    // Past the size of one block of elements, and of one block of texts.
    for (int i = 0; i < 10000; ++i)
        list.append(updater::join_text("N", std::to_string(i)),
                    updater::join_text("/p", std::to_string(i)));
    ASSERT_EQ(list.size(), 10000U);
    EXPECT_EQ(list[4096].name, "N4096");
    EXPECT_EQ(list[9999].path, "/p9999");
    EXPECT_EQ(updater::find_assignment(list, "N5000"), std::optional<std::size_t>(5000));
    EXPECT_EQ(updater::find_assignment(list, "N"), std::nullopt);

    updater::assignment_list copy = list;
    list.replace_path(5000, "");
    list.replace_path(4095, std::string(70000, 'x'));  // longer than a block of texts
    EXPECT_EQ(list[5000].path, "");
    EXPECT_EQ(list[4095].path.size(), 70000U);
    EXPECT_EQ(list[4095].name, "N4095");
    EXPECT_EQ(copy[5000].path, "/p5000");
    EXPECT_NE(copy, list);

    updater::assignment_list moved = std::move(copy);
    EXPECT_EQ(moved.size(), 10000U);
    EXPECT_TRUE(copy.empty());  // NOLINT(bugprone-use-after-move): a moved-from list is empty
    copy.append("AGAIN", "/a");
    EXPECT_EQ(copy, (updater::assignment_list{{"AGAIN", "/a"}}));
}

}  // namespace
