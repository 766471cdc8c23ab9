# Debian's hardening for every target of an optimised build (the release and bench presets turn it
# on): the flags that dpkg-buildflags gives with all its hardening features on, where dpkg-dev is
# installed, otherwise the same set as written below. The build type keeps deciding the
# optimisation and the debug information, so dpkg's -g and -O2 are left out.
#
# Fortification needs an optimised build (glibc warns without one), so the debug presets leave this
# off.
option(VELUMO_HARDENING "Build with Debian's hardening flags (needs an optimised build)" OFF)
if(NOT VELUMO_HARDENING)
    return()
endif()

# What dpkg-buildflags gives on amd64 with hardening=+all (dpkg 1.22): fortified functions,
# a guard on stacks with arrays, stack clash probes, control-flow protection, checked printf
# formats; relocations made at start and then read-only. Position-independence is the compiler's
# default on Debian and is asked for below all the same.
set(velumo_hardening_compile_flags
    -D_FORTIFY_SOURCE=2 -fstack-protector-strong -fstack-clash-protection -fcf-protection
    -Wformat -Werror=format-security)
set(velumo_hardening_link_flags -Wl,-z,relro -Wl,-z,now)

find_program(VELUMO_DPKG_BUILDFLAGS dpkg-buildflags)
if(VELUMO_DPKG_BUILDFLAGS)
    set(from_dpkg)
    foreach(kind CPPFLAGS CXXFLAGS LDFLAGS)
        # From the source folder, so that its -ffile-prefix-map makes the paths in the program
        # relative to it, as a Debian package build does.
        execute_process(
            COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
                ${VELUMO_DPKG_BUILDFLAGS} --get ${kind}
            WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
            OUTPUT_VARIABLE flags
            OUTPUT_STRIP_TRAILING_WHITESPACE
            COMMAND_ERROR_IS_FATAL ANY)
        separate_arguments(flags UNIX_COMMAND "${flags}")
        list(FILTER flags EXCLUDE REGEX "^-(g|O.*)$")
        set(from_dpkg_${kind} ${flags})
    endforeach()
    set(dpkg_compile_flags ${from_dpkg_CPPFLAGS} ${from_dpkg_CXXFLAGS})
    # dpkg 1.21 (Debian 12) does not give the two features that came with 1.22, which
    # hardening-check asks for all the same: they are added where it leaves them out.
    foreach(flag -fstack-clash-protection -fcf-protection)
        if(NOT flag IN_LIST dpkg_compile_flags)
            list(APPEND dpkg_compile_flags ${flag})
        endif()
    endforeach()
    set(velumo_hardening_compile_flags ${dpkg_compile_flags})
    set(velumo_hardening_link_flags ${from_dpkg_LDFLAGS})
endif()

include(CheckPIESupported)
check_pie_supported()
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
add_compile_options(${velumo_hardening_compile_flags})
add_link_options(${velumo_hardening_link_flags})
message(STATUS "Hardening: ${velumo_hardening_compile_flags}; linking with ${velumo_hardening_link_flags}")
