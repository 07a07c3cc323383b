# Installs the build into a scratch folder and checks the layout a desktop needs: the program in
# a folder of its own with its manual and its statistics-file reader beside it, the command on the PATH, the menu entry, the
# icon and the .imp file type that the menu entry claims.
set(root "${BUILD_DIR}/install-check")
file(REMOVE_RECURSE "${root}")
set(ENV{DESTDIR} "${root}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix /usr
                RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "install failed: ${result}")
endif()

set(prefix "${root}/usr")
foreach(path lib/quarn-gui/quarn-gui lib/quarn-gui/quarn-statsreader
             lib/quarn-gui/resources/QuarnUserManual.pdf
             share/applications/quarn-gui.desktop share/mime/packages/quarn-gui.xml
             share/icons/hicolor/scalable/apps/quarn-gui.svg
             share/icons/hicolor/48x48/apps/quarn-gui.png)
    if(NOT EXISTS "${prefix}/${path}")
        message(FATAL_ERROR "not installed: ${path}")
    endif()
endforeach()

file(READ_SYMLINK "${prefix}/bin/quarn-gui" link)
if(NOT link STREQUAL "../lib/quarn-gui/quarn-gui")
    message(FATAL_ERROR "bin/quarn-gui should link to the program, links to '${link}'")
endif()

file(READ "${prefix}/share/applications/quarn-gui.desktop" desktop)
file(READ "${prefix}/share/mime/packages/quarn-gui.xml" mime)
string(REGEX MATCH "MimeType=([^;\n]+);" _ "${desktop}")
set(claimed "${CMAKE_MATCH_1}")
if(claimed STREQUAL "" OR NOT mime MATCHES "type=\"${claimed}\"")
    message(FATAL_ERROR "the menu entry claims '${claimed}', which the file type does not define")
endif()
if(NOT mime MATCHES "<glob pattern=\"\\*\\.imp\"/>")
    message(FATAL_ERROR "the file type does not match *.imp")
endif()
foreach(line "Exec=quarn-gui %f" "Icon=quarn-gui" "Type=Application")
    string(FIND "${desktop}" "${line}" at)
    if(at LESS 0)
        message(FATAL_ERROR "the menu entry lacks '${line}'")
    endif()
endforeach()

# Both files must pass the desktop's own checkers, hints included.
find_program(DESKTOP_VALIDATE desktop-file-validate)
find_program(XMLLINT xmllint)
if(NOT DESKTOP_VALIDATE OR NOT XMLLINT)
    message(FATAL_ERROR "desktop-file-validate and xmllint are needed (./check installs them)")
endif()
execute_process(COMMAND "${DESKTOP_VALIDATE}" "${prefix}/share/applications/quarn-gui.desktop"
                RESULT_VARIABLE result OUTPUT_VARIABLE complaints ERROR_VARIABLE complaints)
if(NOT result EQUAL 0 OR NOT complaints STREQUAL "")
    message(FATAL_ERROR "the menu entry does not validate:\n${complaints}")
endif()
execute_process(COMMAND "${XMLLINT}" --noout "${prefix}/share/mime/packages/quarn-gui.xml"
                RESULT_VARIABLE result ERROR_VARIABLE complaints)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "the file type is not well-formed XML:\n${complaints}")
endif()

file(REMOVE_RECURSE "${root}")
