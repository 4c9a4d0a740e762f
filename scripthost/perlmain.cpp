// SPDX-License-Identifier: MIT
// scripthost: runs the Perl interpreter library on its own command line and exits with the
// interpreter's status. Everything the script sees and writes comes from libperl.

#include <pthread.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>

#include <EXTERN.h>
#include <perl.h>

// The loader's bootstrap is part of libperl but declared in none of its headers.
EXTERN_C void boot_DynaLoader(pTHX_ CV* cv);

namespace scripthost {

// The process's one interpreter. libperl's per-interpreter variables (PL_exit_flags and the
// like) are macros that reach it by this name. Kept at namespace scope so that a resumed
// dumped image finds the handle it already held.
PerlInterpreter* my_perl = nullptr;

// Handed to the parse: makes the dynamic loader's bootstrap callable so that every other
// extension can be loaded from its shared object.
void init_static_extensions(pTHX) {
    Perl_newXS(my_perl, "DynaLoader::boot_DynaLoader", boot_DynaLoader, "perlmain");
}

// Whether the action calls one of libperl's dispatchers, deferred or immediate, in its plain,
// one- or three-argument form: %SIG installs the plain deferred one, POSIX::sigaction any of the
// others. With SA_SIGINFO the handler is held in sa_sigaction.
bool dispatches_to_interpreter(const struct sigaction& action) {
    const void* handler = (action.sa_flags & SA_SIGINFO) != 0
                              ? reinterpret_cast<const void*>(action.sa_sigaction)
                              : reinterpret_cast<const void*>(action.sa_handler);
    return handler == reinterpret_cast<const void*>(PL_csighandlerp) ||
           handler == reinterpret_cast<const void*>(PL_csighandler1p) ||
           handler == reinterpret_cast<const void*>(PL_csighandler3p) ||
           handler == reinterpret_cast<const void*>(PL_sighandlerp) ||
           handler == reinterpret_cast<const void*>(PL_sighandler1p) ||
           handler == reinterpret_cast<const void*>(PL_sighandler3p);
}

// Signals still routed to libperl's dispatchers would call into an interpreter that is being
// torn down; give them back their default action. Ignored ones stay ignored.
void reset_signal_handlers() {
    // The signals the system keeps for itself refuse a new action, and END blocks take the
    // error number left behind as $! for die's status.
    const int saved_errno = errno;
    for (int index = 1; PL_sig_name[index] != nullptr; ++index) {
        const int signal_number = PL_sig_num[index];
        struct sigaction current {};
        if (sigaction(signal_number, nullptr, &current) != 0 || !dispatches_to_interpreter(current))
            continue;
        struct sigaction fallback {};
        fallback.sa_handler = SIG_DFL;
        sigemptyset(&fallback.sa_mask);
        sigaction(signal_number, &fallback, nullptr);
    }
    errno = saved_errno;
}

[[noreturn]] void run_interpreter(int argc, char** argv, char** env) {
#ifndef PERL_USE_SAFE_PUTENV
    // Where libperl still has the choice, let %ENV reach the C library's own environment.
    PL_use_safe_putenv = false;
#endif
    // libperl may replace any of the three; what it leaves is what the parse gets.
    Perl_sys_init3(&argc, &argv, &env);
    pthread_atfork(Perl_atfork_lock, Perl_atfork_unlock, Perl_atfork_unlock);

    if (!PL_do_undump) {
        my_perl = perl_alloc();
        if (my_perl == nullptr)
            std::exit(1);
        perl_construct(my_perl);
        PL_perl_destruct_level = 0;
    }
    // END blocks then run during destruction even when the parse fails.
    PL_exit_flags |= PERL_EXIT_DESTRUCT_END;

    if (perl_parse(my_perl, init_static_extensions, argc, argv, nullptr) == 0)
        perl_run(my_perl);

    reset_signal_handlers();
    const int status = perl_destruct(my_perl);
    perl_free(my_perl);
    Perl_sys_term();
    std::exit(status);
}

}  // namespace scripthost

int main(int argc, char** argv, char** env) {
    scripthost::run_interpreter(argc, argv, env);
}
