# sign_program(target): on Apple, signs the program after linking.
# CODESIGN_FLAGS: the options of every signature, also the app bundle's.
set(CODESIGN_IDENTITY "-" CACHE STRING "Identity that signs the programs on Apple (- is ad hoc)")
if(APPLE)
  find_program(CODESIGN codesign REQUIRED)
endif()

# Hardened runtime, no entitlements: the programs ask for no exception.
set(CODESIGN_FLAGS --force --options runtime
    --entitlements "${CMAKE_CURRENT_LIST_DIR}/empty.entitlements" --sign "${CODESIGN_IDENTITY}")
if(NOT CODESIGN_IDENTITY STREQUAL "-")
  # Notarization takes only signatures with a secure timestamp; an ad-hoc
  # signature cannot have one.
  list(APPEND CODESIGN_FLAGS --timestamp)
endif()

function(sign_program target)
  if(NOT APPLE)
    return()
  endif()
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND "${CODESIGN}" ${CODESIGN_FLAGS} "$<TARGET_FILE:${target}>"
    COMMENT "Signing ${target} as ${CODESIGN_IDENTITY}"
    VERBATIM)
endfunction()
