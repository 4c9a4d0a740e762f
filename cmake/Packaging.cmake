# make package: a Debian package built with CPack from a configure of its own (the `package`
# preset: prefix /usr, test and [ apart in libexec). Its dependencies come from the binaries.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME brindle)
set(CPACK_PACKAGE_VERSION 0.1.0)
set(CPACK_PACKAGE_CONTACT "brindle developers <brindle@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "user directories updater, conditional expressions, embedded Perl")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "\
xdg-homeplaces-update keeps a user's well-known directories (desktop, downloads,
documents and others) and the list file that names them in step, in the user's
language. It runs at every login. xdg-homeplaces-dir prints one of those
directories for scripts.
.
test evaluates a conditional expression for shell scripts, also in its bracket form.
Both names live in /usr/libexec/brindle, which users put first in PATH to use them.
.
scripthost runs Perl programs on the embedded Perl interpreter.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# CPack's own shlibdeps step breaks on a file named [ (a bracket in a CMake list), so
# dpkg-shlibdeps runs on the programs from a file cpack reads at packaging time.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
file(GENERATE OUTPUT "${CMAKE_BINARY_DIR}/packaging/dependencies.cmake"
  INPUT "${CMAKE_CURRENT_LIST_DIR}/PackageDependencies.cmake.in")
set(CPACK_PROJECT_CONFIG_FILE "${CMAKE_BINARY_DIR}/packaging/dependencies.cmake")
# A libperl linked in statically leaves no shared-library dependency, yet the XS modules
# scripthost loads must match its interface, which Debian names perlapi-<version>.
if(BRINDLE_PERL_LINK STREQUAL "static")
  set(PERL_CONFIG_FILE "${PERL_CORE_DIR}/../Config_heavy.pl")
  perl_config_words(version perl_version)
  set(CPACK_BRINDLE_INTERFACE_DEPENDS "perlapi-${perl_version}")
endif()
set(CPACK_PACKAGING_INSTALL_PREFIX "${CMAKE_INSTALL_PREFIX}")
set(CPACK_STRIP_FILES ON)

# The system files are the administrator's to edit: dpkg keeps their changes.
list(JOIN BRINDLE_SYSTEM_FILES "\n" conffiles)
file(CONFIGURE OUTPUT "${CMAKE_BINARY_DIR}/packaging/conffiles" CONTENT "${conffiles}\n" @ONLY)
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA "${CMAKE_BINARY_DIR}/packaging/conffiles")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

install(FILES "${PROJECT_SOURCE_DIR}/packaging/copyright"
  DESTINATION "${CMAKE_INSTALL_DOCDIR}")

include(CPack)
