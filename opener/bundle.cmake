# On Apple, the app „Ориксан за DaVinci“ at the top of the build folder:
# opener as the bundle's executable, an Info.plist, and one signature over
# the whole bundle.
set(OPENER_BUNDLE_IDENTIFIER "com.orixan.opener" CACHE STRING "Bundle identifier of the app around opener")
# OPENER_VERSION, the release's, is set in cmake/version.cmake.

# Both land in the Info.plist unescaped, so they are held to what the keys
# allow: a bundle identifier is letters, digits, hyphens and periods, a
# version one to three period-separated integers.
if(NOT OPENER_BUNDLE_IDENTIFIER MATCHES "^[A-Za-z0-9-]+(\\.[A-Za-z0-9-]+)+$")
  message(FATAL_ERROR "OPENER_BUNDLE_IDENTIFIER must be a reverse-DNS name of letters, digits, "
    "hyphens and periods: '${OPENER_BUNDLE_IDENTIFIER}'")
endif()
if(NOT OPENER_VERSION MATCHES "^[0-9]+(\\.[0-9]+)?(\\.[0-9]+)?$")
  message(FATAL_ERROR "OPENER_VERSION must be one to three period-separated integers: '${OPENER_VERSION}'")
endif()

if(APPLE)
  set(APP_NAME "Ориксан за DaVinci")
  set(APP_MINIMUM_SYSTEM "${CMAKE_OSX_DEPLOYMENT_TARGET}")
  set(OPENER_INFO_PLIST "${CMAKE_CURRENT_BINARY_DIR}/Info.plist")
  configure_file(${CMAKE_CURRENT_LIST_DIR}/Info.plist.in "${OPENER_INFO_PLIST}" @ONLY)
  set(app "${CMAKE_BINARY_DIR}/${APP_NAME}.app")
  # The stamp stands for the bundle in the build's own files, whose paths
  # then stay ASCII; the commands name the bundle itself, quoted.
  set(stamp "${CMAKE_CURRENT_BINARY_DIR}/app.stamp")
  add_custom_command(OUTPUT "${stamp}"
    COMMAND "${CMAKE_COMMAND}" -E rm -rf "${app}"
    COMMAND "${CMAKE_COMMAND}" -E make_directory "${app}/Contents/MacOS"
    COMMAND "${CMAKE_COMMAND}" -E copy "${OPENER_INFO_PLIST}" "${app}/Contents/Info.plist"
    COMMAND "${CMAKE_COMMAND}" -E copy "$<TARGET_FILE:opener>" "${app}/Contents/MacOS/opener"
    # One signature over the bundle: it seals the Info.plist and re-signs
    # the executable inside, with the hardened runtime and no entitlements.
    COMMAND "${CODESIGN}" ${CODESIGN_FLAGS} "${app}"
    COMMAND "${CMAKE_COMMAND}" -E touch "${stamp}"
    DEPENDS opener "${OPENER_INFO_PLIST}" "${PROJECT_SOURCE_DIR}/cmake/empty.entitlements"
    COMMENT "Making and signing the app around opener"
    VERBATIM)
  add_custom_target(opener-app ALL DEPENDS "${stamp}")
endif()
