# Run by `cmake --install` (OmbrixInstall.cmake sets the OMBRIX_ names): the command link in bin/ and the desktop
# entry, whose Exec is that link's path under the prefix of this install.
set(root "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")

set(link "${root}/${OMBRIX_BINDIR}/ombrix")
file(MAKE_DIRECTORY "${root}/${OMBRIX_BINDIR}")
file(REMOVE "${link}")
file(CREATE_LINK "${OMBRIX_COMMAND_LINK}" "${link}" SYMBOLIC)
message(STATUS "Installing: ${link} -> ${OMBRIX_COMMAND_LINK}")

# Exec holds the path as one quoted argument: inside the quotes the entry format reserves ", `, $ and \, each
# escaped with a backslash, and a string value's own escaping doubles every backslash; % starts a field code.
set(exec "${CMAKE_INSTALL_PREFIX}/${OMBRIX_BINDIR}/ombrix")
string(REPLACE "\\" "\\\\\\\\" exec "${exec}")
string(REPLACE "\"" "\\\\\"" exec "${exec}")
string(REPLACE "`" "\\\\`" exec "${exec}")
string(REPLACE "$" "\\\\$" exec "${exec}")
string(REPLACE "%" "%%" exec "${exec}")
set(OMBRIX_DESKTOP_EXEC "\"${exec}\"")
set(entry "${root}/${OMBRIX_DATADIR}/applications/${OMBRIX_DESKTOP_ID}.desktop")
configure_file("${OMBRIX_DESKTOP_TEMPLATE}" "${entry}" @ONLY)
message(STATUS "Installing: ${entry}")
