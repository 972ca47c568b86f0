# Bundle layout of the build tree: build/Ombrix.app mirrors the installed application.
set(OMBRIX_APP_DIR ${CMAKE_BINARY_DIR}/Ombrix.app/Contents)
set(OMBRIX_FRAMEWORKS_DIR ${OMBRIX_APP_DIR}/Frameworks)
set(OMBRIX_RESOURCES_DIR ${OMBRIX_APP_DIR}/Resources)
set(OMBRIX_APP_MACOS_DIR ${OMBRIX_APP_DIR}/MacOS)
set(OMBRIX_INFO_TEMPLATE ${CMAKE_SOURCE_DIR}/resources/Info.plist.in)

# Each executable and module of the bundle is recorded with its folder below Ombrix.app and its file name, so that
# `cmake --install` installs it as a target (OmbrixInstall.cmake), which `--strip` strips.
function(ombrix_bundle_binary target folder file)
  set_property(GLOBAL APPEND PROPERTY OMBRIX_BUNDLE_BINARIES ${target})
  set_target_properties(${target} PROPERTIES OMBRIX_BUNDLE_FOLDER ${folder} OMBRIX_BUNDLE_FILE ${file})
endfunction()

# Writes <contents>/Info.plist for a bundle whose executable is EXECUTABLE.
function(ombrix_write_info_plist contents executable identifier)
  set(BUNDLE_EXECUTABLE ${executable})
  set(BUNDLE_IDENTIFIER ${identifier})
  set(BUNDLE_NAME ${executable})
  set(BUNDLE_VERSION ${PROJECT_VERSION})
  configure_file(${OMBRIX_INFO_TEMPLATE} ${contents}/Info.plist @ONLY)
endfunction()

# A shared library of the host layer, found by everything through $ORIGIN run paths.
function(ombrix_host_library target)
  set_target_properties(${target} PROPERTIES
    LIBRARY_OUTPUT_DIRECTORY ${OMBRIX_FRAMEWORKS_DIR}
    BUILD_WITH_INSTALL_RPATH ON
    INSTALL_RPATH "$ORIGIN")
  ombrix_bundle_binary(${target} Contents/Frameworks
                       ${CMAKE_SHARED_LIBRARY_PREFIX}${target}${CMAKE_SHARED_LIBRARY_SUFFIX})
endfunction()

# A plug-in bundle in the application's Resources folder: <NAME>.bundle/Contents/MacOS/<NAME>.
function(ombrix_plugin_bundle target name identifier)
  set(contents ${OMBRIX_RESOURCES_DIR}/${name}.bundle/Contents)
  set_target_properties(${target} PROPERTIES
    OUTPUT_NAME ${name} PREFIX "" SUFFIX ""
    LIBRARY_OUTPUT_DIRECTORY ${contents}/MacOS
    BUILD_WITH_INSTALL_RPATH ON
    INSTALL_RPATH "$ORIGIN/../../../../Frameworks")
  ombrix_bundle_binary(${target} Contents/Resources/${name}.bundle/Contents/MacOS ${name})
  file(MAKE_DIRECTORY ${contents}/Resources)
  ombrix_write_info_plist(${contents} ${name} ${identifier})
endfunction()

# A plain module in the application's Resources folder under the file name FILE (for example KTLPTP.dylib).
function(ombrix_resource_module target file)
  get_filename_component(base ${file} NAME_WE)
  get_filename_component(ext ${file} EXT)
  set_target_properties(${target} PROPERTIES
    OUTPUT_NAME ${base} PREFIX "" SUFFIX "${ext}"
    LIBRARY_OUTPUT_DIRECTORY ${OMBRIX_RESOURCES_DIR}
    BUILD_WITH_INSTALL_RPATH ON
    INSTALL_RPATH "$ORIGIN/../Frameworks")
  ombrix_bundle_binary(${target} Contents/Resources ${file})
endfunction()

# The application executable: Ombrix.app/Contents/MacOS/<name>.
function(ombrix_app_executable target name)
  set_target_properties(${target} PROPERTIES
    OUTPUT_NAME ${name}
    RUNTIME_OUTPUT_DIRECTORY ${OMBRIX_APP_MACOS_DIR}
    BUILD_WITH_INSTALL_RPATH ON
    INSTALL_RPATH "$ORIGIN/../Frameworks")
  ombrix_bundle_binary(${target} Contents/MacOS ${name})
endfunction()

# A GoogleTest suite. Usage: ombrix_test(name SOURCES a.cpp b.cpp LIBS lib1 lib2)
# The suite knows where the build lives through OMBRIX_TEST_BUILD_DIR, OMBRIX_TEST_APP_DIR and
# OMBRIX_TEST_SOURCE_DIR (string macros).
function(ombrix_test name)
  if(NOT OMBRIX_TESTS)
    return()
  endif()
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} ombrix_testsupport GTest::gtest GTest::gmock GTest::gtest_main Threads::Threads)
  target_compile_definitions(${name} PRIVATE
    OMBRIX_TEST_BUILD_DIR="${CMAKE_BINARY_DIR}"
    OMBRIX_TEST_APP_DIR="${CMAKE_BINARY_DIR}/Ombrix.app"
    OMBRIX_TEST_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)
endfunction()

# The application bundle's own Info.plist, and `ombrix`: the whole product as one target, that is the bundle with
# everything the application loads at run time (the bridge, the SDK, the transport and model modules, RSDK.DAT and
# the drawn images; layouts and strings are copied when the build is configured) and the camera simulator. The
# default build builds it, and so do tools/demo and tools/screenshots, so that no command runs a partial bundle.
function(ombrix_finish_app_bundle)
  file(MAKE_DIRECTORY ${OMBRIX_FRAMEWORKS_DIR} ${OMBRIX_RESOURCES_DIR} ${OMBRIX_APP_MACOS_DIR})
  ombrix_write_info_plist(${OMBRIX_APP_DIR} Ombrix com.korvalux.ombrix)
  add_custom_target(ombrix ALL)
  add_dependencies(ombrix ombrix_app Ravel QVLMAPI ktl_usb_module ktl_ip_module model_modules rsdkdat ombrix_app_images
                   camsim)
endfunction()
