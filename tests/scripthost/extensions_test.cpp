// SPDX-License-Identifier: MIT
// Extensions: the loader's bootstrap is the one built in, every XS module comes from its
// shared object through it.

#include <gtest/gtest.h>

#include <string>

#include "common/named_cases.h"
#include "scripthost/scripthost_run.h"

namespace {

// gtest finds it through the case type's namespace.
using testing_support::PrintTo;  // NOLINT(misc-unused-using-decls)

// Pairs a module with an expression that calls into it and the text its value prints as. Each pair
// is turned into a small script that evaluates the expression and then looks for the module's
// shared object among those DynaLoader has loaded; a separate test walks the symbol table for subs
// compiled into the program.
struct extension {
    const char* name;
    const char* module;
    const char* expression;
    const char* value;
};

// The values come from real work by the module: floor(-2.5) is -3 where plain truncation would
// give -2, and U+20AC becomes the three bytes e2 82 ac in UTF-8. Useperl(0) keeps Data::Dumper
// from choosing its pure Perl implementation.
const extension extensions[] = {
    {"POSIX", "POSIX", "POSIX::floor(-2.5)", "-3"},
    {"List_Util", "List::Util", "List::Util::sum(1 .. 10)", "55"},
    {"Storable", "Storable", "Storable::thaw(Storable::freeze({a => [1, 2]}))->{a}[1]", "2"},
    {"Data_Dumper", "Data::Dumper",
     "Data::Dumper->new([[1, 'a']])->Terse(1)->Indent(0)->Useperl(0)->Dump", "[1,'a']"},
    {"Fcntl", "Fcntl", "Fcntl::O_WRONLY()", "1"},
    {"Digest_MD5", "Digest::MD5", "Digest::MD5::md5_hex('abc')",
     "900150983cd24fb0d6963f7d28e17f72"},
    {"Encode", "Encode", "unpack('H*', Encode::encode('UTF-8', \"\\x{20ac}\"))", "e282ac"},
    {"Socket", "Socket", "Socket::inet_ntoa(Socket::inet_aton('127.0.0.1'))", "127.0.0.1"},
};

class Extension : public testing::TestWithParam<extension> {};

// The object's path is derived from the module's name: List::Util gives the path List/Util and the
// leaf Util, so a loaded file ending in /auto/List/Util/Util.so is looked for. grep in scalar
// context yields the number of matches, and zero prints "none".
TEST_P(Extension, LoadsItsSharedObjectAndWorks) {
    const extension& x = GetParam();
    // Prints the value, then whether the module's own shared object was loaded.
    const std::string code = std::string("use ") + x.module + "; my $v = " + x.expression +
                             ";\n"
                             "my $m = '" +
                             x.module +
                             "'; (my $path = $m) =~ s{::}{/}g; my $leaf = (split /::/, $m)[-1];\n"
                             "my $so = grep { m{/auto/$path/$leaf\\.so$} } "
                             "@DynaLoader::dl_shared_objects;\n"
                             "print $v, '|', $so ? 'shared object' : 'none';\n";
    const auto result = scripthost_tests::run({"-e", code});
    EXPECT_EQ(result.exit_status, 0) << result.err;
    // Value and origin are compared as one string, so a right answer from a pure Perl fallback
    // still fails.
    EXPECT_EQ(result.out, std::string(x.value) + "|shared object") << result.err;
}

INSTANTIATE_TEST_SUITE_P(Modules, Extension, testing::ValuesIn(extensions),
                         testing_support::case_name());

// Symbol table keys ending in "::" are nested packages, which walk enters recursively; %seen ends
// the recursion, because main:: contains an entry for itself. Names directly under main:: are
// passed on without that prefix, hence "DynaLoader::" and not "main::DynaLoader::".
TEST(Extension, OnlyTheLoaderBootstrapIsBuiltIn) {
    // Lists every sub in every package whose recorded file is the program's own.
    const char* code = R"(
        use B;
        my (@found, %seen);
        sub walk {
            my ($pkg) = @_;
            return if $seen{$pkg}++;
            no strict 'refs';
            for my $name (keys %{$pkg}) {
                if ($name =~ /::$/) { walk($pkg eq 'main::' ? $name : "$pkg$name"); next }
                my $cv = *{"$pkg$name"}{CODE} or next;
                push @found, "$pkg$name" if B::svref_2object($cv)->FILE eq 'perlmain';
            }
        }
        walk('main::');
        print join(',', sort @found), "\n";
    )";
    const auto result = scripthost_tests::run({"-e", code});
    EXPECT_EQ(result.exit_status, 0) << result.err;
    // Another extension linked into the program would add its name to this comma-separated list.
    EXPECT_EQ(result.out, "DynaLoader::boot_DynaLoader\n");
}

}  // namespace
