# What a desktop and man make of the files installed, checked in the build:
# each manual page, in every language, reads without a warning from groff
# (a line it cannot break or adjust, an unknown escape), and the desktop
# entry and the AppStream metadata pass their validators. Included from
# packaging/CMakeLists.txt, where the configured files are.
enable_testing()

find_program(TESSOLVA_MAN man)
if(TESSOLVA_MAN)
    foreach(folder IN LISTS manual_folders)
        string(REPLACE "/" "." language "${folder}")
        foreach(page IN LISTS pages)
            # At the width of a terminal and at a narrow one, where a long
            # run of Chinese has to break somewhere.
            add_test(NAME packaging.${language}.${page}.reads_without_warnings
                COMMAND sh -c "for width in 80 60; do
                    out=$(LC_ALL=C.UTF-8 MANWIDTH=$width '${TESSOLVA_MAN}' --warnings -l \"$1\" 2>&1 >/dev/null) &&
                        [ -z \"$out\" ] || { echo \"at $width columns:\"; printf '%s\\n' \"$out\"; exit 1; }
                    done" sh ${CMAKE_CURRENT_BINARY_DIR}/${folder}/${page})
        endforeach()
    endforeach()
else()
    message(NOTICE "man not found: the check of the manual pages is left out")
endif()

if(TESSOLVA_BUILD_WINDOW)
    find_program(TESSOLVA_DESKTOP_FILE_VALIDATE desktop-file-validate)
    if(TESSOLVA_DESKTOP_FILE_VALIDATE)
        add_test(NAME packaging.desktop_entry_validates
            COMMAND ${TESSOLVA_DESKTOP_FILE_VALIDATE} ${CMAKE_CURRENT_SOURCE_DIR}/linux/tessolva.desktop)
    else()
        message(NOTICE "desktop-file-validate not found: the desktop entry's check is left out")
    endif()
    find_program(TESSOLVA_APPSTREAMCLI appstreamcli)
    if(TESSOLVA_APPSTREAMCLI)
        # Pedantic notes pass the validator; here they count as failures too.
        add_test(NAME packaging.metainfo_validates_without_a_note
            COMMAND sh -c "out=$('${TESSOLVA_APPSTREAMCLI}' validate --no-net --pedantic --explain \"$1\" 2>&1)
                [ \"$out\" = '✔ Validation was successful.' ] || { printf '%s\\n' \"$out\"; exit 1; }"
                sh ${CMAKE_CURRENT_BINARY_DIR}/org.tessolva.tessolva.metainfo.xml)
    else()
        message(NOTICE "appstreamcli not found: the metainfo's check is left out")
    endif()
endif()
