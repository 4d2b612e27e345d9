# End-to-end cases of the built needlevel: each runs the program with an
# argument list (and standard input) and checks output, errors and status.
# Run as: cmake -DNEEDLEVEL=<program> -DWORK_DIR=<folder for the inputs>
#         -DINPUTS=<folder of fixture inputs> -DTABLES=<folder of item tables>
#         -DVERSION=<the project's version>
#         [-DEMULATOR=<runner>] [-DCASE=<name>] -P NeedLevelCases.cmake
# runs every case, or the one named; -DLIST_FILE=<file> writes the cases'
# names to the file instead, one a line, so that each is a test of its own.

cmake_policy(VERSION 3.25)
if(NOT DEFINED LIST_FILE AND (NOT DEFINED NEEDLEVEL OR NOT DEFINED WORK_DIR
   OR NOT DEFINED INPUTS OR NOT DEFINED TABLES OR NOT DEFINED VERSION))
    message(FATAL_ERROR "NEEDLEVEL, WORK_DIR, INPUTS, TABLES and VERSION must be given")
endif()
set(failures 0)
set(tab "\t")

# Sets result to whether the case named runs now; lists it in list mode.
function(selected name result)
    if(DEFINED LIST_FILE)
        file(APPEND "${LIST_FILE}" "${name}\n")
        set(${result} FALSE PARENT_SCOPE)
    elseif(NOT DEFINED CASE OR CASE STREQUAL name)
        set(${result} TRUE PARENT_SCOPE)
    else()
        set(${result} FALSE PARENT_SCOPE)
    endif()
endfunction()

function(fail name details)
    message("FAIL ${name}${details}")
    math(EXPR failures "${failures} + 1")
    set(failures ${failures} PARENT_SCOPE)
endfunction()

function(first_line variable)
    string(FIND "${${variable}}" "\n" line_end)
    string(SUBSTRING "${${variable}}" 0 ${line_end} line)
    set(${variable} "${line}" PARENT_SCOPE)
endfunction()

# Appends to problems when the stream's text differs from CASE_<KEY>, its
# first line from CASE_<KEY>_FIRST_LINE, or it does not match CASE_<KEY>_MATCHES.
macro(compare_stream label actual key)
    if(DEFINED CASE_${key}_MATCHES)
        if(NOT "${${actual}}" MATCHES "${CASE_${key}_MATCHES}")
            string(APPEND problems
                "\n  ${label}: [${${actual}}]\n  expected to match: [${CASE_${key}_MATCHES}]")
        endif()
    else()
        if(DEFINED CASE_${key}_FIRST_LINE)
            first_line(${actual})
            set(CASE_${key} "${CASE_${key}_FIRST_LINE}")
        endif()
        if(NOT "${${actual}}" STREQUAL "${CASE_${key}}")
            string(APPEND problems "\n  ${label}: [${${actual}}]\n  expected: [${CASE_${key}}]")
        endif()
    endif()
endmacro()

# Without a console needlevel.exe writes text for a person in the ANSI code
# page (1252 in Wine's C locale), as Windows' own tools do; the cases compare
# UTF-8, so under Wine a command's arguments ask for it. The command's name
# is the first argument, without a ";" of its own, so the rest, which may
# hold an escaped one, is kept as it is.
function(utf8_text_under_wine args)
    if(EMULATOR MATCHES "wine" AND NOT "${${args}}" MATCHES "^(-|$)")
        string(FIND "${${args}}" ";" first_end)
        if(first_end LESS 0)
            set(${args} "${${args}};--output-encoding=utf-8" PARENT_SCOPE)
        else()
            string(SUBSTRING "${${args}}" 0 ${first_end} command)
            string(SUBSTRING "${${args}}" ${first_end} -1 rest)
            set(${args} "${command};--output-encoding=utf-8${rest}" PARENT_SCOPE)
        endif()
    endif()
endfunction()

# expect(<name> [ARGS <arg>...] [STDIN <text> | STDIN_FILE <file>] [IN_DIR <folder>]
#        [OUT_FILE <file>] [ERR_FILE <file>] OUT|OUT_FIRST_LINE|OUT_MATCHES <text> | OUT_SAME_AS <file>
#        ERR|ERR_FIRST_LINE|ERR_MATCHES <text> STATUS <code>)
# The _FIRST_LINE forms compare only the first line, for texts that end in the
# usage; ERR_MATCHES takes a regular expression, for the system's own words.
# OUT_FILE and ERR_FILE send the output or the errors to a file (/dev/full)
# instead of capturing them; OUT_SAME_AS compares the output byte for byte
# with a file. IN_DIR is the folder the program runs in.
function(expect name)
    selected(${name} run)
    if(NOT run)
        return()
    endif()
    cmake_parse_arguments(PARSE_ARGV 1 CASE ""
        "STDIN;STDIN_FILE;IN_DIR;OUT_FILE;ERR_FILE;OUT;OUT_FIRST_LINE;OUT_MATCHES;OUT_SAME_AS;ERR;ERR_FIRST_LINE;ERR_MATCHES;STATUS"
        "ARGS")
    if(DEFINED CASE_STDIN_FILE)
        set(input_file "${CASE_STDIN_FILE}")
    else()
        set(input_file "${WORK_DIR}/needlevel-${name}.in")
        file(WRITE "${input_file}" "${CASE_STDIN}")
    endif()
    set(output_to OUTPUT_VARIABLE out)
    if(DEFINED CASE_OUT_SAME_AS)
        set(CASE_OUT_FILE "${WORK_DIR}/needlevel-${name}.out")
    endif()
    if(DEFINED CASE_OUT_FILE)
        set(output_to OUTPUT_FILE "${CASE_OUT_FILE}")
        set(out "")
    endif()
    set(errors_to ERROR_VARIABLE err)
    if(DEFINED CASE_ERR_FILE)
        set(errors_to ERROR_FILE "${CASE_ERR_FILE}")
        set(err "")
    endif()
    if(NOT DEFINED CASE_IN_DIR)
        set(CASE_IN_DIR "${WORK_DIR}")
    endif()
    utf8_text_under_wine(CASE_ARGS)
    execute_process(
        COMMAND ${EMULATOR} "${NEEDLEVEL}" ${CASE_ARGS}
        WORKING_DIRECTORY "${CASE_IN_DIR}"
        INPUT_FILE "${input_file}"
        ${output_to}
        ${errors_to}
        RESULT_VARIABLE status)
    set(problems "")
    if(DEFINED CASE_OUT_SAME_AS)
        execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files "${CASE_OUT_FILE}"
            "${CASE_OUT_SAME_AS}" RESULT_VARIABLE differs)
        if(differs)
            string(APPEND problems "\n  output ${CASE_OUT_FILE} differs from ${CASE_OUT_SAME_AS}")
        endif()
    else()
        compare_stream(output out OUT)
    endif()
    compare_stream(errors err ERR)
    if(NOT "${status}" STREQUAL "${CASE_STATUS}")
        string(APPEND problems "\n  status:   ${status}, expected ${CASE_STATUS}")
    endif()
    if(problems)
        fail(${name} "${problems}")
        set(failures ${failures} PARENT_SCOPE)
    else()
        message("ok   ${name}")
    endif()
endfunction()

expect(pack ARGS pack 1 40 OUT "2621441\n" ERR "" STATUS 0)
expect(pack_shows_signed ARGS pack 2 65535 OUT "-65534\n" ERR "" STATUS 0)
expect(pack_wraps_halves ARGS pack 65536 1 OUT "65536\n" ERR "" STATUS 0)
expect(pack_hex_and_sign ARGS pack 0x10 +5 OUT "327696\n" ERR "" STATUS 0)
expect(split_hex ARGS split $FFFF0002 OUT "2${tab}65535\n" ERR "" STATUS 0)
expect(split_negative ARGS split -1 OUT "65535${tab}65535\n" ERR "" STATUS 0)
expect(explain_one_kind ARGS explain 45 131075
    OUT "需要转生等级与道士职业${tab}佩戴需要转生等级=3${tab}佩戴需要道士职业=2\n" ERR "" STATUS 0)
expect(explain_shared_code ARGS explain 81 131075
    OUT "需要会员类型与会员等级${tab}佩戴需要会员类型=3${tab}佩戴需要会员等级=2${tab}需要大于等于会员类型与会员等级${tab}佩戴需要>=会员类型=3${tab}佩戴需要>=会员等级=2\n"
    ERR "" STATUS 0)
expect(explain_class_and_level ARGS explain 10 2621441
    OUT "需要职业与等级${tab}职业(0=战 1=法 2=道)=1${tab}佩戴需要等级=40\n" ERR "" STATUS 0)
expect(explain_no_kind_for_preset ARGS explain 45 327683 OUT ""
    ERR "needlevel: no requirement kind has Need 45 with NeedLevel 327683\n" STATUS 1)
expect(explain_unknown_code ARGS explain 99 1 OUT ""
    ERR "needlevel: no requirement kind has Need 99 with NeedLevel 1\n" STATUS 1)
expect(bad_value ARGS pack abc 1 OUT ""
    ERR "needlevel: 'abc' is not a valid integer value\n" STATUS 1)
expect(out_of_range ARGS split 4294967295 OUT ""
    ERR "needlevel: '4294967295' is not a valid integer value\n" STATUS 1)
expect(format_directives_literal ARGS split %s%n%x OUT ""
    ERR "needlevel: '%s%n%x' is not a valid integer value\n" STATUS 1)
expect(help ARGS -h OUT_FIRST_LINE "usage: needlevel pack LOW HIGH" ERR "" STATUS 0)
expect(version ARGS --version OUT "needlevel ${VERSION}\n" ERR "" STATUS 0)
expect(no_command OUT "" ERR_FIRST_LINE "needlevel: no command given" STATUS 2)
expect(unknown_command ARGS add 1 2 OUT "" ERR_FIRST_LINE "needlevel: unknown command 'add'" STATUS 2)
expect(too_few_values ARGS pack 1 OUT "" ERR_FIRST_LINE "needlevel: pack takes 2 values" STATUS 2)
expect(kinds_takes_nothing ARGS kinds 1 OUT "" ERR_FIRST_LINE "needlevel: kinds takes no values" STATUS 2)

expect(batch_mixed ARGS pack
    STDIN "1 40\n\nabc 2\n3\t2\r\n1 2 3\n  5   45\n"
    OUT "2621441\n\n\n131075\n\n2949125\n"
    ERR "line 3: 'abc' is not a valid integer value\nline 5: expected 2 values, found 3\n"
    STATUS 1)
expect(batch_explain_keeps_lines ARGS explain
    STDIN "45 131075\n99 1\n"
    OUT "需要转生等级与道士职业${tab}佩戴需要转生等级=3${tab}佩戴需要道士职业=2\n\n"
    ERR "line 2: no requirement kind has Need 99 with NeedLevel 1\n"
    STATUS 1)
expect(batch_all_good ARGS split STDIN "2621441\n-1\n" OUT "1${tab}40\n65535${tab}65535\n" ERR ""
    STATUS 0)

# Text from outside is shown, never acted on, and a message names at most its
# first 200 characters.
# Windows passes at most 32,767 characters of command line.
string(REPEAT "7" 30000 long_argument)
string(REPEAT "7" 200 shown_argument)
expect(long_argument_message_cut ARGS split ${long_argument} OUT ""
    ERR "needlevel: '${shown_argument}…' is not a valid integer value\n" STATUS 1)
string(ASCII 27 escape)
string(ASCII 226 128 174 right_to_left_override) # U+202E
expect(escape_sequence_shown ARGS split "${escape}[31mred\t" OUT ""
    ERR "needlevel: '\\x1B[31mred\\x09' is not a valid integer value\n" STATUS 1)
expect(right_to_left_override_shown ARGS split "${right_to_left_override}12" OUT ""
    ERR "needlevel: '\\u202E12' is not a valid integer value\n" STATUS 1)
expect(unknown_code_shown ARGS explain 0000000099 1 OUT ""
    ERR "needlevel: no requirement kind has Need 0000000099 with NeedLevel 1\n" STATUS 1)

# Options: "--" ends them; --help and --version stand alone.
expect(double_dash_before_negative_value ARGS pack -- -5 1 OUT "131067\n" ERR "" STATUS 0)
expect(double_dash_only_once ARGS split -- -- OUT ""
    ERR "needlevel: '--' is not a valid integer value\n" STATUS 1)
expect(unknown_option ARGS pack --low 1 2 OUT ""
    ERR_FIRST_LINE "needlevel: unknown option '--low'" STATUS 2)
# Each command has its help, which lists the options it takes and no other.
expect(command_help ARGS check --help OUT_FIRST_LINE "usage: needlevel check [OPTIONS] [FILE]"
    ERR "" STATUS 0)
expect(command_help_short_form ARGS pack -h OUT_FIRST_LINE "usage: needlevel pack LOW HIGH"
    ERR "" STATUS 0)
expect(command_help_lists_its_options ARGS apply --help
    OUT_MATCHES "\n  --list +one line a change" ERR "" STATUS 0)
expect(option_of_another_command ARGS check --rule "need=10 => high=1" OUT ""
    ERR_FIRST_LINE "needlevel: unknown option '--rule'" STATUS 2)
expect(values_from_standard_input_named ARGS pack - STDIN "1 40\n" OUT "2621441\n" ERR ""
    STATUS 0)
expect(table_command_takes_one_file ARGS annotate a.csv b.csv OUT ""
    ERR_FIRST_LINE "needlevel: annotate takes one FILE" STATUS 2)
expect(help_with_more ARGS --help pack OUT ""
    ERR_FIRST_LINE "needlevel: --help takes nothing after it" STATUS 2)
expect(version_with_more ARGS --version 1 OUT ""
    ERR_FIRST_LINE "needlevel: --version takes nothing after it" STATUS 2)

# What editors write: byte-order marks, UTF-16, and bytes that are not UTF-8.
expect(utf8_mark_skipped ARGS pack STDIN_FILE "${INPUTS}/utf8-bom.txt"
    OUT "2621441\n196610\n" ERR "" STATUS 0)
expect(utf16_little_endian ARGS pack STDIN_FILE "${INPUTS}/utf16le-bom.txt"
    OUT "2621441\n\n" ERR "line 2: '五' is not a valid integer value\n" STATUS 1)
expect(utf16_big_endian_last_line_unended ARGS pack STDIN_FILE "${INPUTS}/utf16be-bom.txt"
    OUT "2621441\n196610\n" ERR "" STATUS 0)
expect(utf16_odd_byte_is_half_a_character ARGS pack STDIN_FILE "${INPUTS}/utf16le-odd-byte.txt"
    OUT "2621441\n\n" ERR "line 2: ends in half a UTF-16 character\n" STATUS 1)
expect(utf16_lone_surrogate_shown ARGS pack STDIN_FILE "${INPUTS}/utf16le-lone-surrogate.txt"
    OUT "\n" ERR "line 1: '\\uD800' is not a valid integer value\n" STATUS 1)
expect(bare_cr_ends_lines ARGS pack STDIN "1 40\r2 3\r" OUT "2621441\n196610\n" ERR "" STATUS 0)
expect(bad_bytes_fail_their_line_only ARGS pack STDIN_FILE "${INPUTS}/bad-bytes.txt"
    OUT "2621441\n\n\n2949125\n"
    ERR "line 2: '\\xFF' is not a valid integer value\nline 3: '1\\x002' is not a valid integer value\n"
    STATUS 1)

# A failed read or write is never success.
foreach(command kinds "pack;1;40" "split;-1" "explain;45;131075" --help --version)
    string(REPLACE ";" "_" label "${command}")
    expect(full_disk_${label} ARGS ${command} OUT_FILE /dev/full OUT ""
        ERR_MATCHES "^needlevel: write error: [^\n]+\n$" STATUS 2)
endforeach()
expect(full_disk_batch ARGS split STDIN "1\n2\n" OUT_FILE /dev/full OUT ""
    ERR_MATCHES "^needlevel: write error: [^\n]+\n$" STATUS 2)
expect(directory_as_input ARGS pack STDIN_FILE / OUT ""
    ERR_MATCHES "^needlevel: read error: [^\n]+\n$" STATUS 2)
expect(batch_messages_lost ARGS pack STDIN "x 1\n" ERR_FILE /dev/full OUT "\n" ERR "" STATUS 2)

# A reader that goes away ends the program quietly, and not as a success.
selected(closed_pipe run)
if(run)
string(REPEAT "1\n" 300000 many_lines)
file(WRITE "${WORK_DIR}/needlevel-many-lines.in" "${many_lines}")
execute_process(
    COMMAND ${EMULATOR} "${NEEDLEVEL}" split
    COMMAND head -n 1
    INPUT_FILE "${WORK_DIR}/needlevel-many-lines.in"
    OUTPUT_VARIABLE out
    ERROR_VARIABLE err
    RESULTS_VARIABLE statuses)
list(GET statuses 0 status)
if(status STREQUAL "0" OR NOT err STREQUAL "" OR NOT out STREQUAL "1${tab}0\n")
    fail(closed_pipe "\n  status: ${status}\n  output: [${out}]\n  errors: [${err}]")
else()
    message("ok   closed_pipe (${status})")
endif()
endif()

# Item tables: annotate writes every byte back and adds five fields; check
# reports what looks wrong, the way compilers do, on the output, and sums up
# on standard error.
set(expected "${TABLES}/expected")
expect(annotate_csv_keeps_quotes_line_breaks_and_crlf ARGS annotate items.csv IN_DIR "${TABLES}"
    OUT_SAME_AS "${expected}/items.csv"
    ERR "items.csv:8: NeedLevel: 'abc' is not a valid integer value
items.csv:9: has 3 fields, the header 4
items.csv:10: no requirement kind has Need 45 with NeedLevel 327683
items.csv: records read: 8, annotated: 4, with other codes: 1, findings: 3\n"
    STATUS 1)
expect(annotate_from_standard_input ARGS annotate STDIN_FILE "${TABLES}/items-bom.csv"
    OUT_SAME_AS "${expected}/items-bom.csv"
    ERR "<stdin>: records read: 1, annotated: 1, with other codes: 0, findings: 0\n" STATUS 0)
expect(annotate_keeps_utf8_mark ARGS annotate items-bom.csv IN_DIR "${TABLES}"
    OUT_SAME_AS "${expected}/items-bom.csv"
    ERR "items-bom.csv: records read: 1, annotated: 1, with other codes: 0, findings: 0\n" STATUS 0)
# A table read as GB18030 because it is not UTF-8 says so in its summary;
# needlevel.exe reads GBK where the system has no GB18030 (Wine).
set(read_as_gbk "\\; read as (GB18030|GBK \\(code page 936\\)), as it is not UTF-8")
expect(annotate_gbk_tab_separated_stays_gbk ARGS annotate items-gbk.tsv IN_DIR "${TABLES}"
    OUT_SAME_AS "${expected}/items-gbk.tsv"
    ERR_MATCHES "^items-gbk.tsv: records read: 2, annotated: 2, with other codes: 0, findings: 0${read_as_gbk}\n$" STATUS 0)
expect(annotate_gbk_and_tabs_named ARGS annotate --encoding GBK --delimiter tab items-gbk.tsv
    IN_DIR "${TABLES}" OUT_SAME_AS "${expected}/items-gbk.tsv"
    ERR "items-gbk.tsv: records read: 2, annotated: 2, with other codes: 0, findings: 0\n" STATUS 0)
expect(annotate_bad_gbk_line_named_and_kept ARGS annotate items-bad-gbk.tsv IN_DIR "${TABLES}"
    OUT_SAME_AS "${expected}/items-bad-gbk.tsv"
    ERR_MATCHES "^items-bad-gbk.tsv:2: not valid (GB18030|GBK \\(code page 936\\)) text
items-bad-gbk.tsv: records read: 2, annotated: 1, with other codes: 0, findings: 1${read_as_gbk}\n$" STATUS 1)
expect(annotate_gbk_whose_first_chinese_reads_as_utf8 ARGS annotate items-gbk-lookalike.csv
    IN_DIR "${TABLES}" OUT_SAME_AS "${expected}/items-gbk-lookalike.csv"
    ERR_MATCHES "^items-gbk-lookalike.csv: records read: 3, annotated: 3, with other codes: 0, findings: 0${read_as_gbk}\n$"
    STATUS 0)
expect(annotate_gbk_euro_sign ARGS annotate items-gbk-euro.tsv IN_DIR "${TABLES}"
    OUT_SAME_AS "${expected}/items-gbk-euro.tsv"
    ERR_MATCHES "^items-gbk-euro.tsv: records read: 1, annotated: 1, with other codes: 0, findings: 0${read_as_gbk}\n$"
    STATUS 0)
expect(annotate_utf16_stays_utf16 ARGS annotate items-utf16.csv IN_DIR "${TABLES}"
    OUT_SAME_AS "${expected}/items-utf16.csv"
    ERR "items-utf16.csv: records read: 1, annotated: 1, with other codes: 0, findings: 0\n"
    STATUS 0)
expect(annotate_utf16_without_mark_named ARGS annotate --encoding utf-16le
    items-utf16le-nomark.csv IN_DIR "${TABLES}" OUT_SAME_AS "${expected}/items-utf16le-nomark.csv"
    ERR "items-utf16le-nomark.csv: records read: 1, annotated: 1, with other codes: 0, findings: 0\n"
    STATUS 0)
expect(check_utf16_without_mark_unnamed ARGS check items-utf16le-nomark.csv IN_DIR "${TABLES}"
    OUT "" ERR "items-utf16le-nomark.csv:1: the input looks like UTF-16 without a byte-order mark: name its byte order with --encoding utf-16le or utf-16be\n"
    STATUS 2)
expect(annotate_utf16_odd_byte_kept ARGS annotate utf16-odd-byte.csv IN_DIR "${TABLES}"
    OUT_SAME_AS "${expected}/utf16-odd-byte.csv"
    ERR "utf16-odd-byte.csv:2: ends in half a UTF-16 character
utf16-odd-byte.csv: records read: 1, annotated: 0, with other codes: 0, findings: 1\n" STATUS 1)
expect(check_utf16_lone_surrogate ARGS check utf16-lone-surrogate.csv IN_DIR "${TABLES}"
    OUT "utf16-lone-surrogate.csv:2: not valid UTF-16 text\n"
    ERR "utf16-lone-surrogate.csv: records read: 1, checked: 0, with other codes: 0, findings: 1\n"
    STATUS 1)
expect(annotate_semicolons_and_columns_by_number ARGS annotate --need 1 --level=2
    items-semicolon.csv IN_DIR "${TABLES}" OUT_SAME_AS "${expected}/items-semicolon.csv"
    ERR "items-semicolon.csv: records read: 1, annotated: 1, with other codes: 0, findings: 0\n"
    STATUS 0)
expect(annotate_passes_blank_lines ARGS annotate blank-lines.csv IN_DIR "${TABLES}"
    OUT_SAME_AS "${expected}/blank-lines.csv"
    ERR "blank-lines.csv: records read: 1, annotated: 1, with other codes: 0, findings: 0\n" STATUS 0)
expect(annotate_bare_cr_line_ends ARGS annotate bare-cr.csv IN_DIR "${TABLES}"
    OUT_SAME_AS "${expected}/bare-cr.csv"
    ERR "bare-cr.csv: records read: 2, annotated: 2, with other codes: 0, findings: 0\n" STATUS 0)
expect(check_bare_cr_line_ends ARGS check bare-cr.csv IN_DIR "${TABLES}"
    OUT "bare-cr.csv:3: the low half of NeedLevel is a class under Need 10: 0, 1 or 2, not 5\n"
    ERR "bare-cr.csv: records read: 2, checked: 2, with other codes: 0, findings: 1\n" STATUS 1)
expect(annotate_quiet_on_codes_of_no_kind ARGS annotate STDIN "Need,NeedLevel\n0,0\n0,5\n7,1\n"
    OUT "Need,NeedLevel,NeedKind,NeedLowMeaning,NeedLow,NeedHighMeaning,NeedHigh,NeedLevelRead\n0,0,,,,,,0\n0,5,,,,,,5\n7,1,,,,,,1\n"
    ERR "<stdin>: records read: 3, annotated: 0, with other codes: 3, findings: 0\n" STATUS 0)
# NeedLevel at the ends of 32 bits and past them, a sign alone, -0, and
# leading zeros, which NeedLevelRead keeps as they were.
set(level_bounds "Need,NeedLevel\n10,2147483647\n10,2147483648\n10,-2147483648\n10,-2147483649\n10,-0\n10,0000000000000000000131073\n-,5\n10,-\n")
expect(annotate_level_bounds ARGS annotate STDIN "${level_bounds}"
    OUT "Need,NeedLevel,NeedKind,NeedLowMeaning,NeedLow,NeedHighMeaning,NeedHigh,NeedLevelRead
10,2147483647,需要职业与等级,职业(0=战 1=法 2=道),65535,佩戴需要等级,32767,2147483647
10,2147483648,,,,,,
10,-2147483648,需要职业与等级,职业(0=战 1=法 2=道),0,佩戴需要等级,32768,-2147483648
10,-2147483649,,,,,,
10,-0,需要职业与等级,职业(0=战 1=法 2=道),0,佩戴需要等级,0,0
10,0000000000000000000131073,需要职业与等级,职业(0=战 1=法 2=道),1,佩戴需要等级,2,0000000000000000000131073
-,5,,,,,,
10,-,,,,,,
"
    ERR "<stdin>:3: NeedLevel: '2147483648' is not a valid integer value
<stdin>:5: NeedLevel: '-2147483649' is not a valid integer value
<stdin>:8: Need: '-' is not a valid integer value
<stdin>:9: NeedLevel: '-' is not a valid integer value
<stdin>: records read: 8, annotated: 4, with other codes: 0, findings: 4
" STATUS 1)
# Nine digits and ten on either side of a sign, where the short way to read
# a number and to write it hands over to the long one; a Need with leading
# zeros, and a quoted NeedLevel.
expect(annotate_nine_and_ten_digits ARGS annotate STDIN "Need,NeedLevel
10,999999999\n10,1000000000\n10,-999999999\n10,-1000000000\n0000000010,0999999999
10,4294967295\n10,\"2621441\"\n"
    OUT "Need,NeedLevel,NeedKind,NeedLowMeaning,NeedLow,NeedHighMeaning,NeedHigh,NeedLevelRead
10,999999999,需要职业与等级,职业(0=战 1=法 2=道),51711,佩戴需要等级,15258,999999999
10,1000000000,需要职业与等级,职业(0=战 1=法 2=道),51712,佩戴需要等级,15258,1000000000
10,-999999999,需要职业与等级,职业(0=战 1=法 2=道),13825,佩戴需要等级,50277,-999999999
10,-1000000000,需要职业与等级,职业(0=战 1=法 2=道),13824,佩戴需要等级,50277,-1000000000
0000000010,0999999999,需要职业与等级,职业(0=战 1=法 2=道),51711,佩戴需要等级,15258,0999999999
10,4294967295,,,,,,
10,\"2621441\",需要职业与等级,职业(0=战 1=法 2=道),1,佩戴需要等级,40,2621441
"
    ERR "<stdin>:7: NeedLevel: '4294967295' is not a valid integer value
<stdin>: records read: 7, annotated: 6, with other codes: 0, findings: 1
" STATUS 1)
# Eight digits or fewer are read at once where the record goes on past
# them: a byte either side of the digits' range in every place, the next
# field's digits right after, a sign, a wide digit, and a Need of leading zeros.
expect(annotate_eight_digits_at_once ARGS annotate STDIN "Need,NeedLevel,Note
10,12345678,x\n10,87654321,x\n10,1234567:,x\n10,:1234567,x\n10,123/5678,x\n10,1,23456789
10,-7,x\n10,1２,x\n0010,2621441,x\n"
    OUT "Need,NeedLevel,Note,NeedKind,NeedLowMeaning,NeedLow,NeedHighMeaning,NeedHigh,NeedLevelRead
10,12345678,x,需要职业与等级,职业(0=战 1=法 2=道),24910,佩戴需要等级,188,12345678
10,87654321,x,需要职业与等级,职业(0=战 1=法 2=道),32689,佩戴需要等级,1337,87654321
10,1234567:,x,,,,,,
10,:1234567,x,,,,,,
10,123/5678,x,,,,,,
10,1,23456789,需要职业与等级,职业(0=战 1=法 2=道),1,佩戴需要等级,0,1
10,-7,x,需要职业与等级,职业(0=战 1=法 2=道),65529,佩戴需要等级,65535,-7
10,1２,x,,,,,,
0010,2621441,x,需要职业与等级,职业(0=战 1=法 2=道),1,佩戴需要等级,40,2621441
"
    ERR "<stdin>:4: NeedLevel: '1234567:' is not a valid integer value
<stdin>:5: NeedLevel: ':1234567' is not a valid integer value
<stdin>:6: NeedLevel: '123/5678' is not a valid integer value
<stdin>:9: NeedLevel: '1２' is not a valid integer value
<stdin>: records read: 9, annotated: 5, with other codes: 0, findings: 4
" STATUS 1)
expect(check_level_bounds ARGS check STDIN "${level_bounds}"
    OUT "<stdin>:2: the low half of NeedLevel is a class under Need 10: 0, 1 or 2, not 65535
<stdin>:3: NeedLevel: '2147483648' is not a valid integer value
<stdin>:5: NeedLevel: '-2147483649' is not a valid integer value
<stdin>:8: Need: '-' is not a valid integer value
<stdin>:9: NeedLevel: '-' is not a valid integer value
"
    ERR "<stdin>: records read: 8, checked: 4, with other codes: 0, findings: 5\n" STATUS 1)
set(open_quote "Need,NeedLevel,Name\n10,2621441,\"Sword\n10,5,Bad\n10,7,Bad\n")
expect(check_quote_never_closed ARGS check STDIN "${open_quote}"
    OUT "<stdin>:2: a quoted field that begins on line 2 is never closed\n"
    ERR "<stdin>: records read: 1, checked: 0, with other codes: 0, findings: 1\n" STATUS 1)
expect(annotate_quote_never_closed_kept ARGS annotate STDIN "${open_quote}"
    OUT "Need,NeedLevel,Name,NeedKind,NeedLowMeaning,NeedLow,NeedHighMeaning,NeedHigh,NeedLevelRead\n10,2621441,\"Sword\n10,5,Bad\n10,7,Bad\n"
    ERR "<stdin>:2: a quoted field that begins on line 2 is never closed
<stdin>: records read: 1, annotated: 0, with other codes: 0, findings: 1\n" STATUS 1)
# An encoding decided from the table's first 4 MiB holds for the rest; where
# the rest is another, that is said once.
if(NOT DEFINED LIST_FILE AND (NOT DEFINED CASE OR CASE STREQUAL check_mixed_encodings_said_once))
    string(REPEAT "10,2621441,道袍\n" 300000 utf8_records)
    file(READ "${TABLES}/gbk-records.csv" gbk_records)
    file(WRITE "${WORK_DIR}/needlevel-mixed.csv" "Need,NeedLevel,Name\n${utf8_records}")
    file(APPEND "${WORK_DIR}/needlevel-mixed.csv" "${gbk_records}")
endif()
expect(check_mixed_encodings_said_once ARGS check needlevel-mixed.csv
    OUT_MATCHES "^needlevel-mixed.csv:300002: not valid UTF-8 text \\(it reads as (GB18030|GBK \\(code page 936\\)): the table mixes encodings; it was read as UTF-8, as its start is\\)
needlevel-mixed.csv:300003: not valid UTF-8 text\n$"
    ERR "needlevel-mixed.csv: records read: 300002, checked: 300000, with other codes: 0, findings: 2\n"
    STATUS 1)
expect(check_findings ARGS check items.csv IN_DIR "${TABLES}"
    OUT "items.csv:7: the low half of NeedLevel is a class under Need 10: 0, 1 or 2, not 5
items.csv:8: NeedLevel: 'abc' is not a valid integer value
items.csv:9: has 3 fields, the header 4
items.csv:10: the high half of NeedLevel is a class under Need 45: 0, 1 or 2, not 5\n"
    ERR "items.csv: records read: 8, checked: 5, with other codes: 1, findings: 4\n"
    STATUS 1)
expect(check_findings_name_their_key ARGS check --key Id items.csv IN_DIR "${TABLES}"
    OUT "items.csv:7: Id 5: the low half of NeedLevel is a class under Need 10: 0, 1 or 2, not 5
items.csv:8: Id 6: NeedLevel: 'abc' is not a valid integer value
items.csv:9: Id 7: has 3 fields, the header 4
items.csv:10: Id 8: the high half of NeedLevel is a class under Need 45: 0, 1 or 2, not 5\n"
    ERR "items.csv: records read: 8, checked: 5, with other codes: 1, findings: 4\n"
    STATUS 1)
# Keys a database may take for one another, which --sql refuses.
expect(check_duplicate_keys ARGS check --key Name
    STDIN "Name,Need,NeedLevel\nSword,99,1\nsword ,99,1\nSword,99,1\n Sword,99,1\n"
    OUT "<stdin>:3: Name sword : the key 'sword ' is line 2's 'Sword' to a database that ignores case or trailing blanks
<stdin>:4: Name Sword: the key 'Sword' is also line 2's\n"
    ERR "<stdin>: records read: 4, checked: 0, with other codes: 4, findings: 2\n" STATUS 1)
expect(check_clean_gbk_table ARGS check items-gbk.tsv IN_DIR "${TABLES}" OUT ""
    ERR_MATCHES "^items-gbk.tsv: records read: 2, checked: 2, with other codes: 0, findings: 0${read_as_gbk}\n$" STATUS 0)
expect(check_header_line_break_before_delimiters ARGS check
    STDIN "Id;\"Long\nname\";Need;NeedLevel\n1;x;10;2621441\n" OUT ""
    ERR "<stdin>: records read: 1, checked: 1, with other codes: 0, findings: 0\n" STATUS 0)
expect(check_as_a_database_reads
    ARGS check STDIN "Need,NeedLevel\nabc,1\n,5\n0,40级\n10,0x280001\n10, 7\n10,+5\n99,\n0,$10\n10,2621441\n"
    OUT "<stdin>:2: Need: 'abc' is not a valid integer value
<stdin>:3: Need is empty: a database stores 0 or NULL for it
<stdin>:4: NeedLevel: '40级' is not a valid integer value
<stdin>:5: NeedLevel: '0x280001' is hexadecimal: a database reads it as 0
<stdin>:6: NeedLevel: ' 7' has blanks around the number: a database may read it otherwise
<stdin>:7: NeedLevel: '+5' has a plus sign: a database may read it otherwise
<stdin>:8: NeedLevel is empty: a database stores 0 or NULL for it
<stdin>:9: NeedLevel: '$10' is hexadecimal: a database reads it as 0\n"
    ERR "<stdin>: records read: 9, checked: 1, with other codes: 0, findings: 8\n" STATUS 1)
expect(check_bad_gbk ARGS check items-bad-gbk.tsv IN_DIR "${TABLES}"
    OUT_MATCHES "^items-bad-gbk.tsv:2: not valid (GB18030|GBK \\(code page 936\\)) text\n$"
    ERR_MATCHES "^items-bad-gbk.tsv: records read: 2, checked: 1, with other codes: 0, findings: 1${read_as_gbk}\n$" STATUS 1)
# UTF-8 with a stray byte is not taken for GB18030, which would read its
# Chinese as other Chinese.
string(ASCII 233 latin1_e_acute)
set(stray_byte "Name,Need,NeedLevel\nCaf${latin1_e_acute}s,10,2621441\n木剑,10,2621441\n")
expect(check_utf8_with_a_stray_byte_refused ARGS check STDIN "${stray_byte}" OUT ""
    ERR "<stdin>:2: not UTF-8, though line 3 is: name the table's encoding with --encoding (utf-8 or gb18030)\n"
    STATUS 2)
expect(check_utf8_with_a_stray_byte_named ARGS check --encoding utf-8 STDIN "${stray_byte}"
    OUT "<stdin>:2: not valid UTF-8 text\n"
    ERR "<stdin>: records read: 2, checked: 1, with other codes: 0, findings: 1\n" STATUS 1)
expect(check_unknown_column ARGS check --level Level items.csv IN_DIR "${TABLES}" OUT ""
    ERR "items.csv:1: the header has no column 'Level'\n" STATUS 2)
expect(check_two_columns_of_one_name ARGS check STDIN "Need,NeedLevel,needlevel\n10,1,2\n" OUT ""
    ERR "<stdin>:1: two columns are named NeedLevel: choose one with --level\n" STATUS 2)
expect(check_columns_of_one_name_chosen_by_number ARGS check --level 2
    STDIN "Need,NeedLevel,needlevel\n10,2621441,x\n" OUT ""
    ERR "<stdin>: records read: 1, checked: 1, with other codes: 0, findings: 0\n" STATUS 0)
expect(check_encoding_that_does_not_fit ARGS check --encoding utf-8 items-gbk.tsv
    IN_DIR "${TABLES}" OUT "" ERR "items-gbk.tsv:1: the header is not valid UTF-8 text\n" STATUS 2)
expect(check_utf16_without_mark ARGS check --encoding utf-16 items.csv IN_DIR "${TABLES}" OUT ""
    ERR "items.csv:1: the input has no UTF-16 byte-order mark: name its byte order with --encoding utf-16le or utf-16be\n"
    STATUS 2)
expect(check_missing_file ARGS check missing.csv IN_DIR "${TABLES}" OUT ""
    ERR_MATCHES "^needlevel: cannot open missing.csv: [^\n]+\n$" STATUS 2)
expect(check_empty_input ARGS check OUT "" ERR "<stdin>: the table has no header row\n" STATUS 2)
expect(check_unreadable_standard_input ARGS check STDIN_FILE / OUT ""
    ERR_MATCHES "^needlevel: read error: [^\n]+\n$" STATUS 2)
expect(check_report_lost ARGS check items-gbk.tsv IN_DIR "${TABLES}" ERR_FILE /dev/full OUT ""
    ERR "" STATUS 2)
expect(check_findings_lost ARGS check items.csv IN_DIR "${TABLES}" OUT_FILE /dev/full OUT ""
    ERR_MATCHES "^items.csv: records read: 8, [^\n]+\nneedlevel: write error: [^\n]+\n$" STATUS 2)
expect(annotate_output_lost ARGS annotate items-gbk.tsv IN_DIR "${TABLES}" OUT_FILE /dev/full OUT ""
    ERR_MATCHES "^items-gbk.tsv: records read: [^\n]+\nneedlevel: write error: [^\n]+\n$" STATUS 2)
expect(check_unknown_option ARGS check --sheet 1 OUT ""
    ERR_FIRST_LINE "needlevel: unknown option '--sheet'" STATUS 2)
expect(check_bad_delimiter ARGS check --delimiter : OUT ""
    ERR_FIRST_LINE "needlevel: --delimiter takes \",\", \";\" or \"tab\"" STATUS 2)

# Tables without a header row, and MySQL's text format.
set(headerless "1${tab}Sword${tab}10${tab}3\n")
expect(check_headerless_refused ARGS check --need 3 --level 4 STDIN "${headerless}" OUT ""
    ERR "<stdin>:1: the header's columns 3 and 4 hold numbers ('10' and '3'): for a table without a header row, add --no-header\n"
    STATUS 2)
expect(check_no_header ARGS check --no-header --need 3 --level 4 STDIN "${headerless}"
    OUT "<stdin>:1: the low half of NeedLevel is a class under Need 10: 0, 1 or 2, not 3\n"
    ERR "<stdin>: records read: 1, checked: 1, with other codes: 0, findings: 1\n" STATUS 1)
expect(check_no_header_columns_by_number ARGS check --no-header STDIN "${headerless}" OUT ""
    ERR "<stdin>: without a header, columns are named by number or by --columns, not 'Need'\n" STATUS 2)
expect(annotate_mysql_outfile ARGS annotate --format mysql --no-header --need 3 --level 4
    items-mysql.tsv IN_DIR "${TABLES}" OUT_SAME_AS "${expected}/items-mysql.tsv"
    ERR "items-mysql.tsv: records read: 5, annotated: 4, with other codes: 0, NULL: 1, findings: 0\n"
    STATUS 0)
expect(check_mysql_outfile ARGS check --format mysql --no-header --need 3 --level 4 --key 1
    items-mysql.tsv IN_DIR "${TABLES}"
    OUT "items-mysql.tsv:5: column 1 = 4: the low half of NeedLevel is a class under Need 10: 0, 1 or 2, not 5\n"
    ERR "items-mysql.tsv: records read: 5, checked: 4, with other codes: 0, NULL: 1, findings: 1\n"
    STATUS 1)
expect(annotate_mysql_csv_recipe ARGS annotate --format mysql items-mysql.csv IN_DIR "${TABLES}"
    OUT_SAME_AS "${expected}/items-mysql.csv"
    ERR "items-mysql.csv: records read: 3, annotated: 2, with other codes: 0, NULL: 1, findings: 0\n"
    STATUS 0)
expect(check_bad_format ARGS check --format xml OUT ""
    ERR_FIRST_LINE "needlevel: --format takes csv, mysql or postgresql" STATUS 2)
# COPY's text format: \f and \v are characters of their own, not f and v.
expect(set_postgresql_copy_escapes ARGS set --list --format postgresql
    --columns idx,name,need,needlevel --key name --rule "need=10 high=40 => high=45"
    items-postgresql.tsv IN_DIR "${TABLES}"
    OUT "items-postgresql.tsv:1: name a\\x0Cb: NeedLevel 2621440 -> 2949120 (high 40 -> 45)
items-postgresql.tsv:2: name afb: NeedLevel 2621440 -> 2949120 (high 40 -> 45)
items-postgresql.tsv:3: name a\\x0Bb: NeedLevel 2621440 -> 2949120 (high 40 -> 45)
items-postgresql.tsv:4: name avb: NeedLevel 2621440 -> 2949120 (high 40 -> 45)
items-postgresql.tsv:9: name 屠龙刀: NeedLevel 2621441 -> 2949121 (high 40 -> 45)\n"
    ERR_MATCHES "records read: 9, changed: 5, " STATUS 0)
expect(set_sql_postgresql_copy_with_columns ARGS set --format postgresql
    --columns idx,name,need,needlevel --sql items --key name --dialect postgresql
    --rule "need=10 high=40 => high=45"
    STDIN "1${tab}a\\tb${tab}10${tab}2621440\n2${tab}ab${tab}11${tab}2621440\n"
    OUT_MATCHES "\nWITH changed AS \\(UPDATE \"items\" SET \"needlevel\" = 2949120 WHERE \"name\" = 'a${tab}b' AND [^\n]*\nCOMMIT;\n$"
    ERR_MATCHES "records read: 2, changed: 1, " STATUS 0)
expect(check_columns_name_the_key ARGS check --format mysql --columns Idx,Name,Need,NeedLevel
    --key Idx items-mysql.tsv IN_DIR "${TABLES}"
    OUT "items-mysql.tsv:5: Idx 4: the low half of NeedLevel is a class under Need 10: 0, 1 or 2, not 5\n"
    ERR "items-mysql.tsv: records read: 5, checked: 4, with other codes: 0, NULL: 1, findings: 1\n"
    STATUS 1)
expect(set_sql_needs_column_names ARGS set --no-header --need 2 --level 3 --sql items --key 1
    --rule "need=10 => high=45" STDIN "1,10,2621440\n" OUT ""
    ERR "<stdin>: --sql needs the columns' names: a header row, or --columns NAME,NAME,...\n"
    STATUS 2)
expect(columns_with_an_empty_name ARGS check --columns "a,,b" STDIN "" OUT ""
    ERR_FIRST_LINE "needlevel: --columns 'a,,b' has an empty name" STATUS 2)

# Editing: the job "raise every level-40 warrior requirement to 45 and every
# reputation of 100 to 120" in one command, on a table of each format. The
# expected tables were computed apart from needlevel (make-job-tables).
set(job "${TABLES}/job")
set(rules --rule "need=10 low=0 high=40 => high=45" --rule "need=44 high=100 => high=120")
foreach(table bom-crlf.csv gbk.tsv utf16.csv quoted.csv)
    string(REGEX REPLACE "[.-]" "_" label "${table}")
    expect(set_job_${label} ARGS set ${rules} ${table} IN_DIR "${job}"
        OUT_SAME_AS "${job}/expected/${table}"
        ERR_MATCHES "^${table}: rule 1 [^\n]+: [0-9]+ changed\n${table}: rule 2 [^\n]+: [0-9]+ changed\n${table}: records read: [0-9]+, changed: [0-9]+, findings: 0(${read_as_gbk})?\n$"
        STATUS 0)
endforeach()
expect(set_job_mysql ARGS set --format mysql --no-header --need 3 --level 4 ${rules} mysql.tsv
    IN_DIR "${job}" OUT_SAME_AS "${job}/expected/mysql.tsv"
    ERR "mysql.tsv: rule 1 'need=10 low=0 high=40 => high=45': 1 changed
mysql.tsv: rule 2 'need=44 high=100 => high=120': 1 changed
mysql.tsv: records read: 4, changed: 2, NULL: 1, findings: 0\n" STATUS 0)
set(editable "Idx,Need,NeedLevel\n1,10,2621440\n2,10,2686976\n3,45,65536\n4,99,x\n5,45,131072\n")
expect(set_first_matching_rule_and_ranges ARGS set --list --key Idx
    --rule "need=10 high=41..50 => high=50" --rule "need=10..13 => low=2" --rule "need=45 => high=2"
    STDIN "${editable}"
    OUT "<stdin>:2: Idx 1: NeedLevel 2621440 -> 2621442 (low 0 -> 2)
<stdin>:3: Idx 2: NeedLevel 2686976 -> 3276800 (high 41 -> 50)
<stdin>:4: Idx 3: NeedLevel 65536 -> 131072 (high 1 -> 2; now 需要转生等级与道士职业)\n"
    ERR "<stdin>:5: Idx 4: NeedLevel: 'x' is not a valid integer value
<stdin>: rule 1 'need=10 high=41..50 => high=50': 1 changed
<stdin>: rule 2 'need=10..13 => low=2': 1 changed
<stdin>: rule 3 'need=45 => high=2': 1 changed
<stdin>: records read: 5, changed: 3, findings: 1\n" STATUS 1)
# Each changed record is written from its own bytes, whatever the one before it was.
expect(set_changed_records_one_after_another ARGS set --rule "need=10 => high=45"
    STDIN "Idx,Name,Need,NeedLevel,Note\n1,A much longer name than the next,10,2621440,first\n2,B,10,\"2621440\",x\n3,C,10,2621440,\n"
    OUT "Idx,Name,Need,NeedLevel,Note\n1,A much longer name than the next,10,2949120,first\n2,B,10,\"2949120\",x\n3,C,10,2949120,\n"
    ERR "<stdin>: rule 1 'need=10 => high=45': 3 changed
<stdin>: records read: 3, changed: 3, findings: 0\n" STATUS 0)
expect(set_rule_that_matches_nothing ARGS set --rule "need=12 => low=1" STDIN "${editable}"
    OUT "${editable}"
    ERR "<stdin>:5: NeedLevel: 'x' is not a valid integer value
<stdin>: rule 1 'need=12 => low=1': 0 changed
<stdin>: records read: 5, changed: 0, findings: 1\n" STATUS 1)
expect(set_bad_rule ARGS set --rule "need=10 => level=4" STDIN "${editable}" OUT ""
    ERR_FIRST_LINE "needlevel: --rule 'need=10 => level=4': 'level=4' is no assignment: set low= or high="
    STATUS 2)
expect(set_rule_with_blanks_around_equals ARGS set --list --key Idx
    --rule "need = 10  high = 41 .. 50 => high = 50" STDIN "${editable}"
    OUT "<stdin>:3: Idx 2: NeedLevel 2686976 -> 3276800 (high 41 -> 50)\n"
    ERR "<stdin>:5: Idx 4: NeedLevel: 'x' is not a valid integer value
<stdin>: rule 1 'need = 10  high = 41 .. 50 => high = 50': 1 changed
<stdin>: records read: 5, changed: 1, findings: 1\n" STATUS 1)
expect(set_rule_without_equals ARGS set --rule "need 10 => high=45" STDIN "${editable}" OUT ""
    ERR_FIRST_LINE "needlevel: --rule 'need 10 => high=45': no '=' after 'need'" STATUS 2)
# A record edited by hand is a rule on its line, put before the others: it wins.
expect(set_line_rule_before_the_others ARGS set --rule "line=3 => high=45"
    --rule "need=10 => low=1" STDIN "${editable}"
    OUT "Idx,Need,NeedLevel\n1,10,2621441\n2,10,2949120\n3,45,65536\n4,99,x\n5,45,131072\n"
    ERR "<stdin>:5: NeedLevel: 'x' is not a valid integer value
<stdin>: rule 1 'line=3 => high=45': 1 changed
<stdin>: rule 2 'need=10 => low=1': 1 changed
<stdin>: records read: 5, changed: 2, findings: 1\n" STATUS 1)
# A record of two lines is named by its first; the header's line and a line
# inside a record name none.
expect(set_line_rules_name_a_record_by_its_first_line ARGS set --list --key Idx
    --rule "line=3 => high=45" --rule "line=1 => low=2" --rule "line=2 => high=41"
    --rule "line = 4 .. 9 => low=1"
    STDIN "Idx,Name,Need,NeedLevel\n1,\"two\nlines\",10,2621440\n2,B,10,2621440\n"
    OUT "<stdin>:2: Idx 1: NeedLevel 2621440 -> 2686976 (high 40 -> 41)
<stdin>:4: Idx 2: NeedLevel 2621440 -> 2621441 (low 0 -> 1)\n"
    ERR "<stdin>: rule 1 'line=3 => high=45': 0 changed
<stdin>: rule 2 'line=1 => low=2': 0 changed
<stdin>: rule 3 'line=2 => high=41': 1 changed
<stdin>: rule 4 'line = 4 .. 9 => low=1': 1 changed
<stdin>: records read: 2, changed: 2, findings: 0\n" STATUS 0)
expect(set_line_rule_refused ARGS set --rule "line=0 => high=45" STDIN "${editable}" OUT ""
    ERR_FIRST_LINE "needlevel: --rule 'line=0 => high=45': 'line=0' is outside 1..2147483647"
    STATUS 2)
# A list of changes is UTF-8 text of its own: the table's byte-order mark stays off it.
expect(set_list_without_the_mark ARGS set --list --rule "need=12 => high=1" items-bom.csv
    IN_DIR "${TABLES}" OUT "items-bom.csv:2: NeedLevel 2621442 -> 65538 (high 40 -> 1)\n"
    ERR "items-bom.csv: rule 1 'need=12 => high=1': 1 changed
items-bom.csv: records read: 1, changed: 1, findings: 0\n" STATUS 0)
# --bom gives a UTF-8 table without a mark one, for Excel; nothing else.
string(ASCII 239 187 191 utf8_mark)
expect(bom_added_to_a_utf8_table ARGS set --bom --rule "need=10 => high=45"
    STDIN "Idx,Need,NeedLevel\n1,10,2621441\n" OUT "${utf8_mark}Idx,Need,NeedLevel\n1,10,2949121\n"
    ERR "<stdin>: rule 1 'need=10 => high=45': 1 changed
<stdin>: records read: 1, changed: 1, findings: 0\n" STATUS 0)
expect(bom_kept_on_a_table_that_has_one ARGS annotate --bom items-bom.csv IN_DIR "${TABLES}"
    OUT_SAME_AS "${expected}/items-bom.csv"
    ERR "items-bom.csv: records read: 1, annotated: 1, with other codes: 0, findings: 0\n" STATUS 0)
# The table, and how the message names its encoding.
set(bom_refused_gbk items-gbk.tsv "(GB18030|GBK \\(code page 936\\))")
set(bom_refused_utf16 items-utf16.csv UTF-16)
foreach(name gbk utf16)
    list(GET bom_refused_${name} 0 table)
    list(GET bom_refused_${name} 1 encoding)
    expect(bom_refused_on_${name} ARGS annotate --bom ${table} IN_DIR "${TABLES}" OUT ""
        ERR_MATCHES "^${table}: --bom marks a UTF-8 table, and the table is ${encoding}: a UTF-8 mark would make it unreadable\n$"
        STATUS 2)
endforeach()
foreach(option --list --sql=items)
    string(REGEX REPLACE "^--([a-z]+).*" "\\1" name "${option}")
    expect(bom_refused_with_${name} ARGS apply --bom ${option} --key Idx items.csv
        IN_DIR "${TABLES}" OUT "" ERR "needlevel: --bom marks the table written, not with --list or --sql
(needlevel --help tells more)\n" STATUS 2)
endforeach()
expect(set_bad_rule_shown ARGS set --rule "need=1${escape} => low=2" STDIN "${editable}" OUT ""
    ERR_FIRST_LINE "needlevel: --rule 'need=1\\x1B => low=2': '1\\x1B' in 'need=1\\x1B' is not a number"
    STATUS 2)
expect(set_needs_a_rule ARGS set STDIN "${editable}" OUT ""
    ERR_FIRST_LINE "needlevel: set needs at least one --rule" STATUS 2)
expect(set_sql ARGS set --rule "need=10 => high=45" --sql items --key Idx --dialect sqlite
    STDIN "${editable}"
    OUT "DROP TABLE IF EXISTS temp.needlevel_check;
BEGIN;
CREATE TEMP TABLE needlevel_check (changed INTEGER CONSTRAINT each_update_changes_one_row CHECK (changed = 1));
DELETE FROM temp.needlevel_check;
UPDATE OR ROLLBACK \"items\" SET \"NeedLevel\" = 2949120 WHERE \"items\".\"Idx\" IN (1, '1') AND CAST(\"items\".\"Idx\" AS TEXT) COLLATE BINARY = '1' AND \"items\".\"Need\" = 10 AND \"items\".\"NeedLevel\" = 2621440 AND NOT EXISTS (SELECT * FROM temp.needlevel_check);
INSERT OR ROLLBACK INTO temp.needlevel_check SELECT changes() WHERE changes() <> 1;
UPDATE OR ROLLBACK \"items\" SET \"NeedLevel\" = 2949120 WHERE \"items\".\"Idx\" IN (2, '2') AND CAST(\"items\".\"Idx\" AS TEXT) COLLATE BINARY = '2' AND \"items\".\"Need\" = 10 AND \"items\".\"NeedLevel\" = 2686976 AND NOT EXISTS (SELECT * FROM temp.needlevel_check);
INSERT OR ROLLBACK INTO temp.needlevel_check SELECT changes() WHERE changes() <> 1;
DROP TABLE temp.needlevel_check;
COMMIT;\n"
    ERR_MATCHES "^<stdin>:5: Idx 4: NeedLevel: 'x' is not a valid integer value\n" STATUS 1)
expect(set_sql_line_rule ARGS set --rule "line=3 => high=45" --sql items --key Idx --dialect sqlite
    STDIN "${editable}"
    OUT "DROP TABLE IF EXISTS temp.needlevel_check;
BEGIN;
CREATE TEMP TABLE needlevel_check (changed INTEGER CONSTRAINT each_update_changes_one_row CHECK (changed = 1));
DELETE FROM temp.needlevel_check;
UPDATE OR ROLLBACK \"items\" SET \"NeedLevel\" = 2949120 WHERE \"items\".\"Idx\" IN (2, '2') AND CAST(\"items\".\"Idx\" AS TEXT) COLLATE BINARY = '2' AND \"items\".\"Need\" = 10 AND \"items\".\"NeedLevel\" = 2686976 AND NOT EXISTS (SELECT * FROM temp.needlevel_check);
INSERT OR ROLLBACK INTO temp.needlevel_check SELECT changes() WHERE changes() <> 1;
DROP TABLE temp.needlevel_check;
COMMIT;\n"
    ERR_MATCHES "^<stdin>:5: Idx 4: NeedLevel: 'x' is not a valid integer value\n<stdin>: rule 1 'line=3 => high=45': 1 changed\n" STATUS 1)
expect(set_sql_twice_the_same_key ARGS set --rule "need=10 => high=45" --sql items --key Idx
    STDIN "Idx,Need,NeedLevel\n1,10,1\n1,10,2\n" OUT ""
    ERR "<stdin>:3: Idx 1: the key '1' is also line 2's: no statement written, nothing changed
<stdin>: rule 1 'need=10 => high=45': 0 changed
<stdin>: records read: 2, changed: 0, findings: 0\n"
    STATUS 2)
# A key is refused where a database could take another row for it: the same
# key on a record left as it is, one that differs but for case or trailing
# blanks, none at all, a NULL, or a 'NULL' that mariadb --batch writes for both.
foreach(row
        "shared_with_a_record_left_as_it_is|Idx|1,10,2621440\n1,11,2621440\n|<stdin>:3: Idx 1: the key '1' is also line 2's"
        "shared_but_for_case|Name|sword,11,2621440\nSword,10,2621440\n|<stdin>:3: Name Sword: the key 'Sword' is line 2's 'sword' to a database that ignores case or trailing blanks"
        "shared_but_for_trailing_blanks|Name|Sword,10,2621440\n\"Sword  \",11,2621440\n|<stdin>:3: Name Sword  : the key 'Sword  ' is line 2's 'Sword' to a database that ignores case or trailing blanks"
        "empty|Idx|,10,2621440\n0,11,2621440\n|<stdin>:2: Idx : the key is empty")
    string(REPLACE "|" ";" row "${row}")
    list(GET row 0 label)
    list(GET row 1 key)
    list(GET row 2 records)
    list(GET row 3 message)
    expect(set_sql_key_${label} ARGS set --rule "need=10 => high=45" --sql items --key ${key}
        STDIN "${key},Need,NeedLevel\n${records}" OUT ""
        ERR_MATCHES "^${message}: no statement written, nothing changed\n" STATUS 2)
endforeach()
expect(set_sql_key_missing_on_a_record_left_as_it_is ARGS set --rule "need=10 => high=45" --sql items
    --key Idx STDIN "Need,NeedLevel,Idx\n11,1\n10,2621440,2\n" OUT ""
    ERR_MATCHES "^<stdin>:2: has 2 fields, the header 3\n<stdin>:2: the record has no key field, so its row cannot be told from the others: no statement written, nothing changed\n"
    STATUS 2)
expect(set_sql_key_null_from_batch ARGS set --format mysql --rule "need=10 => high=45" --sql items
    --key Idx STDIN "Idx\tNeed\tNeedLevel\nNULL\t10\t2621440\n" OUT ""
    ERR_MATCHES "^<stdin>:2: Idx NULL: the key 'NULL' may be a NULL: no statement written, nothing changed\n"
    STATUS 2)
expect(set_sql_key_null ARGS set --format mysql --rule "need=10 => high=45" --sql items --key Idx
    STDIN "Idx\tNeed\tNeedLevel\n\\N\t10\t2621440\n" OUT ""
    ERR_MATCHES "^<stdin>:2: Idx NULL: the key is NULL: no statement written, nothing changed\n"
    STATUS 2)
# Keys that are one only to a database, on records that both stay as they
# are, change no row; nor do NULL keys of records left as they are.
expect(set_sql_shared_keys_of_records_left_as_they_are ARGS set --format mysql
    --rule "need=10 => high=45" --sql items --key Name
    STDIN "Name\tNeed\tNeedLevel\na\t11\t1\nA\t11\t1\n\\N\t11\t1\n\\N\t11\t1\nb\t10\t2621440\n"
    OUT_MATCHES "^SET NAMES utf8mb4;\n[^\n]*\nSTART TRANSACTION;\nUPDATE `items` SET `NeedLevel` = 2949120 WHERE `Name` = 'b' [^\n]*\nINSERT [^\n]*\nCOMMIT;\n[^\n]*\n$"
    ERR_MATCHES "^<stdin>: rule 1 [^\n]*: 1 changed\n" STATUS 0)
# The statements are UTF-8 without the table's byte-order mark.
expect(set_sql_from_utf16_without_the_mark ARGS set --rule "need=40 => low=6" --sql items --key Name
    items-utf16.csv IN_DIR "${TABLES}"
    OUT_MATCHES "^SET NAMES utf8mb4;\n[^\n]*\nSTART TRANSACTION;\nUPDATE `items` SET `NeedLevel` = 655366 WHERE `Name` = '盾' [^\n]*\nINSERT [^\n]*\nCOMMIT;\n[^\n]*\n$"
    ERR_MATCHES "^items-utf16.csv: rule 1 [^\n]*: 1 changed\n" STATUS 0)
expect(set_sql_without_key ARGS set --rule "need=10 => high=45" --sql items STDIN "${editable}"
    OUT "" ERR "<stdin>: --sql needs --key COLUMN, the column that tells records apart\n" STATUS 2)
expect(set_sql_key_column_missing ARGS set --rule "need=10 => high=45" --sql items --key Id
    STDIN "${editable}" OUT "" ERR "<stdin>:1: the header has no column 'Id'\n" STATUS 2)
set(kind10 "需要职业与等级,职业(0=战 1=法 2=道)")
set(high10 "佩戴需要等级")
# A table annotated before NeedLevelRead was added: its halves decide.
expect(apply_edited_halves ARGS apply --key Idx
    STDIN "Idx,Need,NeedLevel,NeedKind,NeedLowMeaning,NeedLow,NeedHighMeaning,NeedHigh\n1,10,\"2621440\",${kind10},1,${high10},45\n2,10,2621440,${kind10},0,${high10},40\n3,99,5,,,,,\n4,10,2621440,${kind10},70000,${high10},40\n"
    OUT "Idx,Need,NeedLevel\n1,10,\"2949121\"\n2,10,2621440\n3,99,5\n4,10,2621440\n"
    ERR "<stdin>:5: Idx 4: NeedLow: '70000' is not a half of NeedLevel, a number from 0 to 65535
<stdin>: records read: 4, changed: 1, findings: 1\n" STATUS 1)
# What a spreadsheet does to an annotated table: each edit is taken, or
# reported and the record kept as it was, never silently undone or shifted.
set(added "NeedKind,NeedLowMeaning,NeedLow,NeedHighMeaning,NeedHigh,NeedLevelRead")
string(REPLACE "," ", " added_names "${added}")
set(annotated_head "Idx,Name,Need,NeedLevel,${added}\n")
set(sword "1,Sword,10,2621440,${kind10},0,${high10},40,2621440\n")
set(robe "2,Robe,0,7,,,,,,7\n")
set(plain_head "Idx,Name,Need,NeedLevel\n")
set(plain_robe "2,Robe,0,7\n")
set(read_two "<stdin>: records read: 2, ")
foreach(row
        # name | the Sword record as edited | what apply writes of it | findings | changed
        "halves_edited|1,Sword,10,2621440,${kind10},0,${high10},45,2621440|1,Sword,10,2949120||1"
        "level_edited_directly|1,Sword,10,2949125,${kind10},0,${high10},40,2621440|1,Sword,10,2949125||1"
        "both_edited_alike|1,Sword,10,2949125,${kind10},5,${high10},45,2621440|1,Sword,10,2949125||1"
        "both_edited_apart|1,Sword,10,2949125,${kind10},0,${high10},41,2621440|1,Sword,10,2949125|<stdin>:2: Idx 1: NeedLevel and its halves were both edited, and disagree (NeedLevel 2949125, NeedLow and NeedHigh 2686976): NeedLevel kept\n|0"
        "kind_edited|1,Sword,10,2621440,需要职业与攻击,职业(0=战 1=法 2=道),0,${high10},45,2621440|1,Sword,10,2621440|<stdin>:2: Idx 1: NeedKind or a meaning was edited, or Need was: apply changes NeedLevel only by NeedLevel, NeedLow and NeedHigh\; NeedLevel kept\n|0"
        "need_edited|1,Sword,11,2621440,${kind10},0,${high10},45,2621440|1,Sword,11,2621440|<stdin>:2: Idx 1: NeedKind or a meaning was edited, or Need was: apply changes NeedLevel only by NeedLevel, NeedLow and NeedHigh\; NeedLevel kept\n|0"
        "numbers_quoted|1,Sword,10,\"2621440\",${kind10},\"0\",${high10},\"45\",\"2621440\"|1,Sword,10,\"2949120\"||1"
        "kind_quoted|1,Sword,10,2621440,\"需要职业与等级\",\"职业(0=战 1=法 2=道)\",0,${high10},45,2621440|1,Sword,10,2949120||1"
        "half_signed|1,Sword,10,2621440,${kind10},0,${high10},+45,2621440|1,Sword,10,2621440|<stdin>:2: Idx 1: NeedHigh: '+45' is not a half of NeedLevel, a number from 0 to 65535\n|0"
        "level_read_blank|1,Sword,10,2621440,${kind10},0,${high10},45, 2621440|1,Sword,10,2621440|<stdin>:2: Idx 1: NeedLevelRead: ' 2621440' is not a NeedLevel, a 32-bit integer\n|0"
        "cell_added|1,Sword,10,2621440,${kind10},0,${high10},45,2621440,|1,Sword,10,2621440,${kind10},0,${high10},45,2621440,|<stdin>:2: Idx 1: has 11 fields, the header 10\n|0"
        "cell_deleted|1,Sword,10,2621440,${kind10},${high10},45,2621440|1,Sword,10,2621440,${kind10},${high10},45,2621440|<stdin>:2: Idx 1: has 9 fields, the header 10\n|0"
        "half_out_of_range|1,Sword,10,2621440,${kind10},0,${high10},65536,2621440|1,Sword,10,2621440|<stdin>:2: Idx 1: NeedHigh: '65536' is not a half of NeedLevel, a number from 0 to 65535\n|0"
        # Edits in a record's last bytes: a NeedLevel read that is no longer
        # the NeedLevel, which counts as the NeedLevel edited, or no number.
        "level_read_last_digit_edited|1,Sword,10,2621440,${kind10},0,${high10},40,2621441|1,Sword,10,2621440||1"
        "level_read_digit_added|1,Sword,10,2621440,${kind10},0,${high10},40,26214400|1,Sword,10,2621440||1"
        "level_read_letter_added|1,Sword,10,2621440,${kind10},0,${high10},40,2621440x|1,Sword,10,2621440|<stdin>:2: Idx 1: NeedLevelRead: '2621440x' is not a NeedLevel, a 32-bit integer\n|0")
    string(REPLACE "|" ";" row "${row}")
    list(GET row 0 name)
    list(GET row 1 edited)
    list(GET row 2 written)
    list(GET row 3 findings)
    list(GET row 4 changed)
    set(status 0)
    if(NOT findings STREQUAL "")
        set(status 1)
    endif()
    string(REGEX MATCHALL "\n" lines "${findings}")
    list(LENGTH lines finding_count)
    expect(apply_${name} ARGS apply --key Idx STDIN "${annotated_head}${edited}\n${robe}"
        OUT "${plain_head}${written}\n${plain_robe}"
        ERR "${findings}${read_two}changed: ${changed}, findings: ${finding_count}\n" STATUS ${status})
endforeach()
expect(apply_other_code_level_edited ARGS apply --list --key Idx
    STDIN "${annotated_head}${sword}2,Robe,0,8,,,,,,7\n"
    OUT "<stdin>:3: Idx 2: NeedLevel 7 -> 8 (low 7 -> 8)\n"
    ERR "${read_two}changed: 1, findings: 0\n" STATUS 0)
expect(apply_empty_cell_deleted_kept_whole ARGS apply --key Idx
    STDIN "${annotated_head}${sword}2,Robe,0,7,,,,,7\n"
    OUT "${plain_head}1,Sword,10,2621440\n2,Robe,0,7,,,,,7\n"
    ERR "<stdin>:3: Idx 2: has 9 fields, the header 10\n${read_two}changed: 0, findings: 1\n" STATUS 1)
# A spreadsheet that saves the table with a byte-order mark: it stays as it
# came. (Line ends are each record's own, as the round trips show, with CR LF.)
string(ASCII 239 187 191 utf8_mark)
expect(apply_mark_added ARGS apply
    STDIN "${utf8_mark}${annotated_head}1,Sword,10,2621440,${kind10},0,${high10},45,2621440\n${robe}"
    OUT "${utf8_mark}${plain_head}1,Sword,10,2949120\n${plain_robe}"
    ERR "${read_two}changed: 1, findings: 0\n" STATUS 0)
expect(apply_columns_reordered ARGS apply
    STDIN "Idx,NeedHigh,Name,Need,NeedLevel,NeedKind,NeedLowMeaning,NeedLow,NeedHighMeaning,NeedLevelRead\n1,45,Sword,10,2621440,${kind10},0,${high10},2621440\n"
    OUT "Idx,Name,Need,NeedLevel\n1,Sword,10,2949120\n"
    ERR "<stdin>: records read: 1, changed: 1, findings: 0\n" STATUS 0)
expect(apply_added_column_first ARGS apply
    STDIN "NeedHigh,Idx,Name,Need,NeedLevel,NeedKind,NeedLowMeaning,NeedLow,NeedHighMeaning,NeedLevelRead\n45,1,Sword,10,2621440,${kind10},0,${high10},2621440\n"
    OUT "Idx,Name,Need,NeedLevel\n1,Sword,10,2949120\n"
    ERR "<stdin>: records read: 1, changed: 1, findings: 0\n" STATUS 0)
# A table that has a column of a name annotate adds (annotated already, most
# often) would come out with two of them, which apply refuses: annotate refuses.
expect(annotate_refuses_a_column_it_would_add ARGS annotate
    STDIN "Idx,needlow,Need,NeedLevel\n1,0,10,2621440\n"
    OUT "" ERR "<stdin>:1: the header has a column named needlow already, one of those annotate adds: apply the table first, or rename the column\n" STATUS 2)
# Two added columns moved to the front leave no delimiter before the first kept field.
expect(apply_added_columns_first ARGS apply
    STDIN "NeedHigh,NeedLevelRead,Idx,Name,Need,NeedLevel,NeedKind,NeedLowMeaning,NeedLow,NeedHighMeaning\n45,2621440,1,Sword,10,2621440,${kind10},0,${high10}\n"
    OUT "Idx,Name,Need,NeedLevel\n1,Sword,10,2949120\n"
    ERR "<stdin>: records read: 1, changed: 1, findings: 0\n" STATUS 0)
# MySQL's NULL, \N, leaves a number unedited; an escaped digit makes it no number.
string(REPLACE "," "\t" added_tabs "${added}")
expect(apply_mysql_null_and_escaped_numbers ARGS apply --format mysql
    STDIN "Idx\tName\tNeed\tNeedLevel\t${added_tabs}\n1\tSword\t10\t2621440\t需要职业与等级\t职业(0=战 1=法 2=道)\t\\N\t${high10}\t\\N\t2621440\n2\tRobe\t0\t7\t\t\t\t\t\t\\N\n3\tAxe\t0\t7\t\t\t\t\t\t\\\\7\n"
    OUT "Idx\tName\tNeed\tNeedLevel\n1\tSword\t10\t2621440\n2\tRobe\t0\t7\n3\tAxe\t0\t7\n"
    ERR "<stdin>:4: NeedLevelRead: '\\7' is not a NeedLevel, a 32-bit integer
<stdin>: records read: 3, changed: 0, NULL: 0, findings: 1\n" STATUS 1)
expect(apply_column_renamed ARGS apply
    STDIN "Idx,Name,Need,NeedLevel,NeedKind,NeedLowMeaning,Low,NeedHighMeaning,NeedHigh,NeedLevelRead\n${sword}"
    OUT "" ERR "<stdin>:1: the header lacks the columns annotate adds: NeedLow (a table annotate wrote has ${added_names})\n" STATUS 2)
expect(apply_never_annotated_without_header ARGS apply --no-header --need 2 --level 3
    STDIN "1,10,2621440,5,6,7,8,9,17\n2,10,2621440,5,6,7,8,9,17\n"
    OUT "" ERR "<stdin>:1: the last 6 fields are not those annotate adds: NeedKind or a meaning was edited, or Need was: apply changes NeedLevel only by NeedLevel, NeedLow and NeedHigh; NeedLevel kept\n" STATUS 2)
expect(apply_sql_level_edited_directly ARGS apply --sql items --key Idx --dialect sqlite
    STDIN "${annotated_head}1,Sword,10,2949125,${kind10},0,${high10},40,2621440\n${robe}"
    OUT_MATCHES "\nUPDATE [^\n]* = 2949125 WHERE [^\n]*\n" ERR_MATCHES "changed: 1, findings: 0\n$" STATUS 0)
# Exports that split a record at a tab inside a name: the record is reported
# and kept as it was, never edited by counting its fields.
set(tab_split "Idx\tName\tNeed\tNeedLevel\n1\tBig\tSword\t10\t2621440\n2\tRobe\t10\t2621440\n")
expect(set_record_with_more_fields_kept ARGS set --rule "need=10 => high=45" STDIN "${tab_split}"
    OUT "Idx\tName\tNeed\tNeedLevel\n1\tBig\tSword\t10\t2621440\n2\tRobe\t10\t2949120\n"
    ERR "<stdin>:2: has 5 fields, the header 4
<stdin>: rule 1 'need=10 => high=45': 1 changed
<stdin>: records read: 2, changed: 1, findings: 1\n" STATUS 1)
expect(set_sql_no_statement_for_a_record_with_more_fields ARGS set --rule "need=10 => high=45"
    --sql items --key Idx --dialect sqlite STDIN "${tab_split}"
    OUT_MATCHES "^[^U]*UPDATE OR ROLLBACK [^\n]* IN \\(2, '2'\\) [^U]*$"
    ERR_MATCHES "^<stdin>:2: Idx 1: has 5 fields" STATUS 1)
expect(apply_level_among_the_added_columns ARGS apply --level 7
    STDIN "Need,NeedLevel,NeedKind,NeedLowMeaning,NeedLow,NeedHighMeaning,NeedHigh\n10,1,k,m,1,m,0\n"
    OUT "" ERR "<stdin>:1: the Need or NeedLevel column is one of the columns annotate adds\n"
    STATUS 2)
expect(apply_needs_the_added_columns ARGS apply items.csv IN_DIR "${TABLES}" OUT ""
    ERR "items.csv:1: the header lacks the columns annotate adds: NeedKind, NeedLowMeaning, NeedLow, NeedHighMeaning, NeedHigh (a table annotate wrote has NeedKind, NeedLowMeaning, NeedLow, NeedHighMeaning, NeedHigh, NeedLevelRead)\n"
    STATUS 2)

# annotate | apply gives back every table as it was, byte for byte.
selected(annotate_apply_round_trip run)
if(run)
    set(round_trips
        "items.csv" "items-bom.csv" "items-gbk.tsv" "items-bad-gbk.tsv" "items-utf16.csv"
        "items-semicolon.csv|--need|1|--level|2" "blank-lines.csv" "bare-cr.csv"
        "items-gbk-lookalike.csv" "items-gbk-euro.tsv" "utf16-odd-byte.csv"
        "utf16-lone-surrogate.csv" "items-utf16le-nomark.csv|--encoding|utf-16le"
        "items-mysql.csv|--format|mysql"
        "items-mysql.tsv|--format|mysql|--no-header|--need|3|--level|4"
        "items-postgresql.tsv|--format|postgresql|--no-header|--need|3|--level|4"
        "job/bom-crlf.csv" "job/gbk.tsv" "job/utf16.csv" "job/quoted.csv"
        "job/mysql.tsv|--format|mysql|--no-header|--need|3|--level|4")
    foreach(entry IN LISTS round_trips)
        string(REPLACE "|" ";" entry "${entry}")
        list(POP_FRONT entry table)
        execute_process(COMMAND ${EMULATOR} "${NEEDLEVEL}" annotate ${entry} "${TABLES}/${table}"
            COMMAND ${EMULATOR} "${NEEDLEVEL}" apply ${entry}
            OUTPUT_FILE "${WORK_DIR}/needlevel-round-trip.out" ERROR_QUIET)
        execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files
            "${WORK_DIR}/needlevel-round-trip.out" "${TABLES}/${table}" RESULT_VARIABLE differs)
        if(differs)
            fail(annotate_apply_round_trip "\n  ${table} comes back changed")
        endif()
    endforeach()
    if(failures EQUAL 0)
        message("ok   annotate_apply_round_trip")
    endif()
endif()

# A table edited in place, with a backup: on Windows too, where a file that
# is open cannot be replaced.
selected(in_place run)
if(run)
    set(table "${WORK_DIR}/needlevel-in-place.csv")
    file(REMOVE "${table}.bak")
    file(WRITE "${table}" "Idx,Need,NeedLevel\n1,10,2621440\n2,0,7\n")
    execute_process(COMMAND ${EMULATOR} "${NEEDLEVEL}" set --in-place=.bak
            --rule "need=10 => high=45" needlevel-in-place.csv
        WORKING_DIRECTORY "${WORK_DIR}" RESULT_VARIABLE status ERROR_VARIABLE err)
    file(READ "${table}" edited)
    file(READ "${table}.bak" kept)
    file(GLOB left "${table}.needlevel-*")
    if(NOT status EQUAL 0 OR NOT edited STREQUAL "Idx,Need,NeedLevel\n1,10,2949120\n2,0,7\n"
       OR NOT kept STREQUAL "Idx,Need,NeedLevel\n1,10,2621440\n2,0,7\n" OR left)
        fail(in_place "\n  status: ${status}\n  errors: [${err}]\n  table: [${edited}]\n  backup: [${kept}]\n  left: ${left}")
    else()
        message("ok   in_place")
    endif()
endif()
selected(in_place_bom run)
if(run)
    set(table "${WORK_DIR}/needlevel-in-place-bom.csv")
    file(WRITE "${table}" "Idx,Need,NeedLevel\n1,10,2621440\n")
    execute_process(COMMAND ${EMULATOR} "${NEEDLEVEL}" set --in-place --bom
            --rule "need=10 => high=45" needlevel-in-place-bom.csv
        WORKING_DIRECTORY "${WORK_DIR}" RESULT_VARIABLE status ERROR_VARIABLE err)
    file(READ "${table}" edited)
    string(ASCII 239 187 191 utf8_mark)
    if(NOT status EQUAL 0 OR NOT edited STREQUAL "${utf8_mark}Idx,Need,NeedLevel\n1,10,2949120\n")
        fail(in_place_bom "\n  status: ${status}\n  errors: [${err}]\n  table: [${edited}]")
    else()
        message("ok   in_place_bom")
    endif()
endif()
# Output into the input file itself is refused before a byte is read.
selected(output_is_input run)
if(run)
    set(table "${WORK_DIR}/needlevel-output-is-input.csv")
    file(WRITE "${table}" "Idx,Need,NeedLevel\n1,10,2621440\n")
    execute_process(COMMAND ${EMULATOR} "${NEEDLEVEL}" check "${table}"
        OUTPUT_FILE "${table}" RESULT_VARIABLE status ERROR_VARIABLE err)
    if(NOT status EQUAL 2 OR NOT err MATCHES "the input file is the output file\n$")
        fail(output_is_input "\n  status: ${status}\n  errors: [${err}]")
    else()
        message("ok   output_is_input")
    endif()
endif()
# The kinds table: header and first and last rows.
selected(kinds run)
if(run)
set(kinds_args kinds)
utf8_text_under_wine(kinds_args)
execute_process(COMMAND ${EMULATOR} "${NEEDLEVEL}" ${kinds_args} OUTPUT_VARIABLE kinds
    RESULT_VARIABLE status)
string(REPLACE "\n" ";" rows "${kinds}")
list(GET rows 0 header)
list(GET rows 1 first)
list(GET rows 14 last)
list(LENGTH rows count)
if(NOT status EQUAL 0 OR NOT count EQUAL 16
   OR NOT header STREQUAL "index${tab}need${tab}list${tab}low${tab}high${tab}preset"
   OR NOT first STREQUAL "0${tab}10${tab}需要职业与等级${tab}职业(0=战 1=法 2=道)${tab}佩戴需要等级${tab}"
   OR NOT last STREQUAL "13${tab}45${tab}需要转生等级与道士职业${tab}佩戴需要转生等级${tab}佩戴需要道士职业${tab}2")
    fail(kinds "\n${kinds}")
else()
    message("ok   kinds")
endif()
endif()

if(failures GREATER 0)
    message(FATAL_ERROR "${failures} needlevel case(s) failed")
endif()
