# Runs at install time: links the command into the PATH and, when installing for real (no
# DESTDIR), tells the desktop about the new menu entry, icon and file type.
set(prefix "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")

file(MAKE_DIRECTORY "${prefix}/${QUARN_BINDIR}")
file(RELATIVE_PATH target "${CMAKE_INSTALL_PREFIX}/${QUARN_BINDIR}"
     "${CMAKE_INSTALL_PREFIX}/${QUARN_APPDIR}/quarn-gui")
file(REMOVE "${prefix}/${QUARN_BINDIR}/quarn-gui")
file(CREATE_LINK "${target}" "${prefix}/${QUARN_BINDIR}/quarn-gui" SYMBOLIC)
message(STATUS "Linking: ${prefix}/${QUARN_BINDIR}/quarn-gui -> ${target}")

if("$ENV{DESTDIR}" STREQUAL "")
    find_program(QUARN_MIME_DB update-mime-database)
    if(QUARN_MIME_DB)
        execute_process(COMMAND "${QUARN_MIME_DB}" "${prefix}/${QUARN_DATADIR}/mime")
    endif()
    find_program(QUARN_DESKTOP_DB update-desktop-database)
    if(QUARN_DESKTOP_DB)
        execute_process(COMMAND "${QUARN_DESKTOP_DB}" "${prefix}/${QUARN_DATADIR}/applications")
    endif()
    find_program(QUARN_ICON_CACHE gtk-update-icon-cache)
    if(QUARN_ICON_CACHE)
        execute_process(COMMAND "${QUARN_ICON_CACHE}" -q -t -f
                                "${prefix}/${QUARN_DATADIR}/icons/hicolor")
    endif()
endif()
