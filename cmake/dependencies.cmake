# What the build takes from Debian: a missing one is named by its package, so
# that a first configure says what to install.
set(QUIMP_INSTALL_HINT "tools/install-deps installs everything the build and the tests need")

# quimp_find_package(NAME DEBIAN_PACKAGE [find_package arguments]): find_package, REQUIRED.
macro(quimp_find_package name debian)
  find_package(${name} ${ARGN} QUIET)
  if(NOT ${name}_FOUND)
    message(FATAL_ERROR "${name} not found: install the Debian package ${debian} (${QUIMP_INSTALL_HINT})")
  endif()
endmacro()

# quimp_pkg_config(PREFIX MODULE DEBIAN_PACKAGE): the imported target PkgConfig::PREFIX.
macro(quimp_pkg_config prefix module debian)
  quimp_find_package(PkgConfig pkg-config)
  if(NOT TARGET PkgConfig::${prefix})
    pkg_check_modules(${prefix} QUIET IMPORTED_TARGET ${module})
    if(NOT ${prefix}_FOUND)
      message(FATAL_ERROR "${module} not found by pkg-config: install the Debian package ${debian} "
        "(${QUIMP_INSTALL_HINT})")
    endif()
  endif()
endmacro()

# quimp_find_program(VARIABLE PROGRAM DEBIAN_PACKAGE): find_program, REQUIRED.
macro(quimp_find_program variable program debian)
  find_program(${variable} ${program})
  if(NOT ${variable})
    message(FATAL_ERROR "${program} not found: install the Debian package ${debian} (${QUIMP_INSTALL_HINT})")
  endif()
endmacro()
