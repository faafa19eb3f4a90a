# SANITIZE: the whole build with AddressSanitizer (LeakSanitizer included),
# UndefinedBehaviorSanitizer and the standard library's assertions. Nothing
# recovers, and every program aborts at the first finding, so a test sees it
# also in a child it runs: as a death by signal, never as an exit status a
# program could have chosen itself.
option(SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
if(SANITIZE)
  set(sanitizers -fsanitize=address,undefined -fno-sanitize-recover=all)
  add_compile_options(${sanitizers} -fno-omit-frame-pointer)
  add_link_options(${sanitizers})
  # The standard library's own checks: an empty optional dereferenced or an
  # index past a container's end reads memory that is there, which the
  # sanitizers do not see.
  add_compile_definitions(_GLIBCXX_ASSERTIONS)
  # The options are compiled into every program, so that they hold however a
  # program is started; ASAN_OPTIONS and UBSAN_OPTIONS still override them.
  add_library(sanitizer-defaults STATIC ${CMAKE_CURRENT_LIST_DIR}/sanitizer_defaults.cpp)
  link_libraries(sanitizer-defaults)
  # Nothing refers to the defaults but the runtime, weakly: pull them in.
  # (Apple's symbols carry one more leading underscore.)
  set(prefix "")
  if(APPLE)
    set(prefix "_")
  endif()
  add_link_options(-Wl,-u,${prefix}__asan_default_options -Wl,-u,${prefix}__ubsan_default_options)
endif()

# FUZZ: clang's libFuzzer targets of fuzz/ (scripts/fuzz builds and runs them).
# Everything is compiled with the fuzzer's coverage and the same sanitizers;
# only the targets link the fuzzer itself.
option(FUZZ "Build the libFuzzer targets (clang only)" OFF)
if(FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "FUZZ needs clang's libFuzzer: configure with CXX=clang++")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_compile_definitions(_GLIBCXX_ASSERTIONS)
  add_link_options(-fsanitize=address,undefined)
endif()
