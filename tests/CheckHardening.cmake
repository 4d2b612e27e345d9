# Fails when a built program lacks a hardening its platform should give it.
# Run as: cmake -DPLATFORM=linux|windows -DTOOL=<readelf|objdump> -DPROGRAMS=<a;b>
#   [-DCOMPILE_COMMANDS=<compile_commands.json>] -P CheckHardening.cmake
# Fortified calls leave no sure trace in a program that has no unsafe call to
# fortify, so that flag is read from the compile commands.
cmake_policy(VERSION 3.25)
set(failures "")

function(require program what text pattern)
    if(NOT text MATCHES "${pattern}")
        set(failures "${failures}\n  ${program}: no ${what}" PARENT_SCOPE)
    endif()
endfunction()

foreach(program IN LISTS PROGRAMS)
    if(PLATFORM STREQUAL "linux")
        execute_process(COMMAND "${TOOL}" --file-header --program-headers --dynamic --dyn-syms -W
            "${program}" OUTPUT_VARIABLE dump)
        require("${program}" "position-independent executable" "${dump}" "Type:[ ]+DYN")
        require("${program}" "RELRO segment" "${dump}" "GNU_RELRO")
        require("${program}" "immediate binding (full RELRO)" "${dump}" "\\(FLAGS\\)[^\n]*BIND_NOW|FLAGS_1[^\n]*NOW")
        require("${program}" "stack protector" "${dump}" "__stack_chk_fail")
        # An empty entry in a search path is the current folder: a library
        # there would be loaded in place of the system's.
        if(dump MATCHES "\\((RPATH|RUNPATH)\\)[^\n]*\\[([^]\n]*)\\]")
            set(failures "${failures}\n  ${program}: a library search path, [${CMAKE_MATCH_2}]")
        endif()
    else()
        execute_process(COMMAND "${TOOL}" -p "${program}" OUTPUT_VARIABLE dump)
        require("${program}" "ASLR (DYNAMIC_BASE)" "${dump}" "DYNAMIC_BASE")
        require("${program}" "DEP (NX_COMPAT)" "${dump}" "NX_COMPAT")
    endif()
endforeach()
if(PLATFORM STREQUAL "linux")
    file(READ "${COMPILE_COMMANDS}" commands)
    string(JSON count LENGTH "${commands}")
    math(EXPR last "${count} - 1")
    foreach(i RANGE ${last})
        string(JSON file GET "${commands}" ${i} file)
        string(JSON command GET "${commands}" ${i} command)
        if(file MATCHES "googletest")
            continue()
        endif()
        if(NOT command MATCHES "-D_FORTIFY_SOURCE=2" OR NOT command MATCHES "-fstack-protector-strong")
            set(failures "${failures}\n  ${file}: not compiled with _FORTIFY_SOURCE=2 and -fstack-protector-strong")
        endif()
    endforeach()
endif()
if(failures)
    message(FATAL_ERROR "missing hardening:${failures}")
endif()
