# Fails when a C++ source of ours differs from what clang-format makes of it.
# The project is formatted with Debian 12's clang-format, 14; another major
# version formats some constructs differently, so it is refused, not trusted.
# Run as: cmake -DCLANG_FORMAT=<clang-format> -DSOURCE_DIR=<top> -P CheckFormat.cmake
cmake_policy(VERSION 3.25)
set(expected_major 14)
execute_process(COMMAND "${CLANG_FORMAT}" --version OUTPUT_VARIABLE version)
if(NOT version MATCHES "version ${expected_major}\\.")
    message(FATAL_ERROR "the format is clang-format ${expected_major}'s; ${CLANG_FORMAT} is: ${version}")
endif()
set(patterns "")
foreach(folder app bench cli core fuzz tests ui widgets)
    list(APPEND patterns "${SOURCE_DIR}/${folder}/*.cpp" "${SOURCE_DIR}/${folder}/*.h")
endforeach()
file(GLOB_RECURSE sources RELATIVE "${SOURCE_DIR}" ${patterns})
execute_process(COMMAND "${CLANG_FORMAT}" --dry-run --Werror ${sources}
    WORKING_DIRECTORY "${SOURCE_DIR}" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "run clang-format -i on the files named above")
endif()
