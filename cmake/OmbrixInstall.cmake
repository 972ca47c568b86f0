# Every rule of `cmake --install`, in this one place. The prefix gets the application bundle as the build tree
# holds it (every module finds the host libraries through $ORIGIN run paths, so the tree runs from wherever it
# lies), a command that starts it, and a freedesktop desktop entry with its icon, so that the desktop's menu
# offers the application. The bundle's executable and modules are installed as targets, so that
# `cmake --install --strip` strips them; the rest of the bundle is copied as the build tree holds it:
#   <prefix>/lib/ombrix/Ombrix.app/...                                the bundle
#   <prefix>/bin/ombrix                                               a link to Ombrix.app/Contents/MacOS/Ombrix
#   <prefix>/share/applications/com.korvalux.ombrix.desktop           the desktop entry; its Exec names the link
#   <prefix>/share/icons/hicolor/64x64/apps/com.korvalux.ombrix.png   its icon
include(GNUInstallDirs)
set(OMBRIX_INSTALL_BUNDLE_DIR lib/ombrix)
set(OMBRIX_DESKTOP_ID com.korvalux.ombrix)

# The build's writer of RSDK.DAT lies in the bundle's Resources, but is no part of the product.
set(OMBRIX_BUNDLE_EXCLUDES PATTERN rsdkdat_writer EXCLUDE)
get_property(OMBRIX_BINARIES GLOBAL PROPERTY OMBRIX_BUNDLE_BINARIES)
foreach(binary ${OMBRIX_BINARIES})
  get_target_property(folder ${binary} OMBRIX_BUNDLE_FOLDER)
  get_target_property(file ${binary} OMBRIX_BUNDLE_FILE)
  install(TARGETS ${binary} RUNTIME DESTINATION ${OMBRIX_INSTALL_BUNDLE_DIR}/Ombrix.app/${folder}
                            LIBRARY DESTINATION ${OMBRIX_INSTALL_BUNDLE_DIR}/Ombrix.app/${folder})
  string(REPLACE "." "\\." pattern "/Ombrix.app/${folder}/${file}")  # the names hold no other regex character
  list(APPEND OMBRIX_BUNDLE_EXCLUDES REGEX "${pattern}$" EXCLUDE)
endforeach()
install(DIRECTORY ${CMAKE_BINARY_DIR}/Ombrix.app DESTINATION ${OMBRIX_INSTALL_BUNDLE_DIR} USE_SOURCE_PERMISSIONS
        ${OMBRIX_BUNDLE_EXCLUDES})
install(FILES ${OMBRIX_RESOURCES_DIR}/ABOUT.png DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/64x64/apps
        RENAME ${OMBRIX_DESKTOP_ID}.png)

# The link and the desktop entry name the prefix the install uses (`cmake --install --prefix` may change it), so
# they are made when installing.
file(RELATIVE_PATH OMBRIX_COMMAND_LINK /${CMAKE_INSTALL_BINDIR}
     /${OMBRIX_INSTALL_BUNDLE_DIR}/Ombrix.app/Contents/MacOS/Ombrix)
install(CODE "
  set(OMBRIX_BINDIR \"${CMAKE_INSTALL_BINDIR}\")
  set(OMBRIX_DATADIR \"${CMAKE_INSTALL_DATADIR}\")
  set(OMBRIX_COMMAND_LINK \"${OMBRIX_COMMAND_LINK}\")
  set(OMBRIX_DESKTOP_ID \"${OMBRIX_DESKTOP_ID}\")
  set(OMBRIX_DESKTOP_TEMPLATE \"${CMAKE_SOURCE_DIR}/resources/desktop/${OMBRIX_DESKTOP_ID}.desktop.in\")")
install(SCRIPT ${CMAKE_SOURCE_DIR}/cmake/InstallDesktopEntry.cmake)
