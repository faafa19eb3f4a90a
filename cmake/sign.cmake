# sign_program(target): on Apple, signs the program after linking.
set(CODESIGN_IDENTITY "-" CACHE STRING "Identity that signs the programs on Apple (- is ad hoc)")
if(APPLE)
  find_program(CODESIGN codesign REQUIRED)
endif()

function(sign_program target)
  if(NOT APPLE)
    return()
  endif()
  # Hardened runtime, no entitlements: the programs ask for no exception.
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND "${CODESIGN}" --force --options runtime
            --entitlements "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/empty.entitlements"
            --sign "${CODESIGN_IDENTITY}" "$<TARGET_FILE:${target}>"
    COMMENT "Signing ${target} as ${CODESIGN_IDENTITY}"
    VERBATIM)
endfunction()
