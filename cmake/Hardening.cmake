# The Linux program is hardened the way Debian builds its packages (dpkg-buildflags with
# hardening=+all): position-independent, read-only relocations bound at start, stack
# protector, fortified libc calls, stack-clash and control-flow protection.
include(CheckPIESupported)
include(CheckCXXCompilerFlag)
check_pie_supported(LANGUAGES CXX)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)

# What tests/package/check_hardening.py looks for in every unit of the program.
set(PRODUCTDEMO_HARDENING_FLAGS -fstack-protector-strong -fstack-clash-protection)
# Control-flow protection is x86's (CET); other targets reject the flag.
check_cxx_compiler_flag(-fcf-protection PRODUCTDEMO_HAVE_CF_PROTECTION)
if(PRODUCTDEMO_HAVE_CF_PROTECTION)
  list(APPEND PRODUCTDEMO_HARDENING_FLAGS -fcf-protection)
endif()
add_compile_options(${PRODUCTDEMO_HARDENING_FLAGS})

# Fortified calls are only checked in optimised code (glibc warns without -O), and they
# would step past AddressSanitizer's own checks of the same calls.
if(NOT PRODUCTDEMO_SANITIZE)
  # -U first: some compilers define a level of their own.
  add_compile_options("$<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=2>")
endif()
add_link_options(LINKER:-z,relro LINKER:-z,now)
