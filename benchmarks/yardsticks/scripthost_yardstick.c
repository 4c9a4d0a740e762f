// SPDX-License-Identifier: MIT
/* The launcher's own steps and nothing more, linked with the shared libperl: the yardstick of
 * scripthost's start-up. */
#include <pthread.h>
#include <signal.h>
#include <stdlib.h>

#include <EXTERN.h>
#include <perl.h>

EXTERN_C void boot_DynaLoader(pTHX_ CV* cv);

static PerlInterpreter* my_perl;

// perl_parse calls this back; without the registered bootstrap, scripts could not load dynamically
// linked extensions.
static void init_static_extensions(pTHX) {
    Perl_newXS(my_perl, "DynaLoader::boot_DynaLoader", boot_DynaLoader, "perlmain");
}

int main(int argc, char** argv, char** env) {
#ifndef PERL_USE_SAFE_PUTENV
    PL_use_safe_putenv = 0;
#endif
    Perl_sys_init3(&argc, &argv, &env);
    pthread_atfork(Perl_atfork_lock, Perl_atfork_unlock, Perl_atfork_unlock);
    my_perl = perl_alloc();
    if (my_perl == NULL)
        exit(1);
    perl_construct(my_perl);
    PL_perl_destruct_level = 0;
    PL_exit_flags |= PERL_EXIT_DESTRUCT_END;
    if (perl_parse(my_perl, init_static_extensions, argc, argv, NULL) == 0)
        perl_run(my_perl);
    for (int index = 1; PL_sig_name[index] != NULL; ++index) {
        int signal_number = PL_sig_num[index];
        if (Perl_rsignal_state(my_perl, signal_number) == PL_csighandlerp)
            Perl_rsignal(my_perl, signal_number, (Sighandler_t)SIG_DFL);
    }
    int status = perl_destruct(my_perl);
    perl_free(my_perl);
    Perl_sys_term();
    exit(status);
}
