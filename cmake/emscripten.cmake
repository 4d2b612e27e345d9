# Builds the web page with Debian's Emscripten: the window layer's web back
# end, and the core's tests run under node. Debian's system libraries come
# prebuilt in a frozen cache, so nothing here may ask for a port (-sUSE_*).
# Plain node: emcmake's default adds --experimental-wasm-threads, which node
# 20 refuses.
find_program(TESSOLVA_NODE NAMES node nodejs REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${TESSOLVA_NODE})
include(/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake)

set(TESSOLVA_WIDGETS_BACKEND web CACHE STRING "The window layer's back end")

# em++ runs its JavaScript passes with node, which finds Debian's acorn only
# on Debian's own module path when node comes from elsewhere.
set(CMAKE_CXX_COMPILER_LAUNCHER env NODE_PATH=/usr/share/nodejs)
set(CMAKE_CXX_LINKER_LAUNCHER env NODE_PATH=/usr/share/nodejs)

# C++ exceptions are off by default in Emscripten; the program's failures
# travel as exceptions. One self-contained .js (the .wasm inside it): a
# separate .wasm cannot be loaded from file://, and Emscripten 3.1.6's glue
# fails to fetch one under node 18 and later.
set(CMAKE_CXX_FLAGS_INIT "-fexceptions")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-fexceptions -sSINGLE_FILE=1 -sALLOW_MEMORY_GROWTH=1")
