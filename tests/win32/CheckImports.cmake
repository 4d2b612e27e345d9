# Fails when an executable imports a DLL that Windows does not ship itself,
# or a function that contradicts what the README says it runs on: Windows
# Vista or later. GetTickCount64, which Vista brought, rules out XP; the
# functions of later Windows versions below must not appear.
# Run as: cmake -DOBJDUMP=<objdump> -DPROGRAMS=<exe>[;<exe>...] -P CheckImports.cmake
cmake_policy(VERSION 3.25)
set(system_dlls ADVAPI32.DLL COMCTL32.DLL GDI32.DLL KERNEL32.DLL MSVCRT.DLL USER32.DLL)
set(needs_vista GetTickCount64)
set(after_vista
    # Windows 7
    ChangeWindowMessageFilterEx GetActiveProcessorCount RegisterTouchWindow SetThreadGroupAffinity
    # Windows 8 and 8.1
    CreateFile2 GetPointerInfo GetSystemTimePreciseAsFileTime SetProcessDpiAwareness
    # Windows 10
    AdjustWindowRectExForDpi EnableNonClientDpiScaling GetDpiForSystem GetDpiForWindow
    GetSystemMetricsForDpi SetProcessDpiAwarenessContext SetThreadDpiAwarenessContext
    SystemParametersInfoForDpi)
foreach(program IN LISTS PROGRAMS)
    execute_process(COMMAND "${OBJDUMP}" -p "${program}" OUTPUT_VARIABLE dump
        RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "cannot read ${program}")
    endif()
    string(REGEX MATCHALL "DLL Name: [^\n]+" imports "${dump}")
    if(NOT imports)
        message(FATAL_ERROR "${program} imports nothing: not the file expected")
    endif()
    foreach(import IN LISTS imports)
        string(REPLACE "DLL Name: " "" dll "${import}")
        string(TOUPPER "${dll}" dll)
        if(NOT dll IN_LIST system_dlls)
            message(FATAL_ERROR "${program} needs ${dll}, which Windows does not ship")
        endif()
        message("${program}: ${dll}")
    endforeach()
    string(REGEX MATCHALL "\n\t[0-9a-f]+\t *[0-9]+  [A-Za-z0-9_]+" functions "${dump}")
    list(TRANSFORM functions REPLACE "^.* " "")
    foreach(function IN LISTS needs_vista)
        if(NOT function IN_LIST functions)
            message(FATAL_ERROR "${program} no longer imports ${function}: see what Windows it needs")
        endif()
    endforeach()
    foreach(function IN LISTS after_vista)
        if(function IN_LIST functions)
            message(FATAL_ERROR "${program} imports ${function}, newer than Windows Vista")
        endif()
    endforeach()
endforeach()
