# One interface target carries the language level, warnings and Qt defines;
# every target of the project links it.
add_library(telvora_common INTERFACE)
target_compile_features(telvora_common INTERFACE cxx_std_20)
target_compile_options(telvora_common INTERFACE -Wall -Wextra -Wpedantic -Wno-missing-field-initializers)
if(TELVORA_WERROR)
  target_compile_options(telvora_common INTERFACE -Werror)
endif()
target_compile_definitions(telvora_common INTERFACE
  QT_NO_FOREACH
  QT_NO_NARROWING_CONVERSIONS_IN_CONNECT
  QT_DISABLE_DEPRECATED_BEFORE=0x060000)

# Debian's hardening flags in every build, not only the package's: the program
# parses XML from the network. Optimisation and debug flags stay the build
# type's.
find_program(DPKG_BUILDFLAGS dpkg-buildflags)
if(NOT DPKG_BUILDFLAGS)
  message(FATAL_ERROR "dpkg-buildflags (Debian package dpkg-dev) is needed for the hardening flags")
endif()
foreach(kind CPPFLAGS CXXFLAGS LDFLAGS)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
            ${DPKG_BUILDFLAGS} --get ${kind}
    OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  separate_arguments(flags UNIX_COMMAND "${flags}")
  list(FILTER flags EXCLUDE REGEX "^(-g|-O.*|-ffile-prefix-map=.*)$")
  set(TELVORA_HARDENING_${kind} ${flags})
endforeach()
target_compile_options(telvora_common INTERFACE
  ${TELVORA_HARDENING_CPPFLAGS} ${TELVORA_HARDENING_CXXFLAGS})
target_link_options(telvora_common INTERFACE ${TELVORA_HARDENING_LDFLAGS})

# Control-flow protection, which Debian 12's flags leave out: end-branch
# markers and shadow-stack-safe code in everything compiled here. Debian 12's
# C start files (crt1.o, crti.o) carry no CET note, so the linker would drop
# the program's; it is kept by asking for it. No kernel or glibc of Debian 12
# enforces CET, and glibc turns it off anyway when a loaded library (Qt's)
# lacks the note.
include(CheckCXXCompilerFlag)
include(CheckLinkerFlag)
check_cxx_compiler_flag(-fcf-protection=full TELVORA_HAS_CF_PROTECTION)
check_linker_flag(CXX "LINKER:-z,ibt,-z,shstk" TELVORA_HAS_CET_NOTE)
if(TELVORA_HAS_CF_PROTECTION)
  target_compile_options(telvora_common INTERFACE -fcf-protection=full)
  if(TELVORA_HAS_CET_NOTE)
    target_link_options(telvora_common INTERFACE "LINKER:-z,ibt,-z,shstk")
  endif()
endif()

# The second CI configuration (scripts/test-sanitizers): memory and undefined
# behaviour checked in every target, the tests included.
option(TELVORA_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
if(TELVORA_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()
