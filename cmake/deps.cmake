# The libraries the programs and tests link, under the same target names on
# every system: PkgConfig::PCRE2, PkgConfig::UTF8PROC, nlohmann_json,
# GTest::gtest_main and benchmark::benchmark.
#
# Linux takes them from Debian's packages. A Mac build must put both
# architectures and the macOS 12.0 minimum into every object it links, which
# Homebrew's single-architecture archives cannot, so there the compiled
# libraries are built from pinned sources with the project's own
# CMAKE_OSX_ARCHITECTURES and CMAKE_OSX_DEPLOYMENT_TARGET.
option(FETCH_DEPENDENCIES "Build PCRE2, utf8proc, GoogleTest and Benchmark from pinned sources" ${APPLE})

if(FETCH_DEPENDENCIES)
  include(FetchContent)
  # Every pin is the commit that the release tag names, read from the
  # project's repository with `git rev-parse <tag>^{commit}`.
  FetchContent_Declare(pcre2
    GIT_REPOSITORY https://github.com/PCRE2Project/pcre2.git
    GIT_TAG f454e231fe5006dd7ff8f4693fd2b8eb94333429  # pcre2-10.47
    GIT_SUBMODULES ""  # deps/sljit serves only the JIT, which is off
    GIT_PROGRESS OFF)
  FetchContent_Declare(utf8proc
    GIT_REPOSITORY https://github.com/JuliaStrings/utf8proc.git
    GIT_TAG e5e799221b45bbb90f5fdc5c69b6b8dfbf017e78  # v2.11.3
    GIT_PROGRESS OFF)
  FetchContent_Declare(googletest
    GIT_REPOSITORY https://github.com/google/googletest.git
    GIT_TAG 52eb8108c5bdec04579160ae17225d66034bd723  # v1.17.0
    GIT_PROGRESS OFF)
  FetchContent_Declare(benchmark
    GIT_REPOSITORY https://github.com/google/benchmark.git
    GIT_TAG 192ef10025eb2c4cdd392bc502f0c852196baa48  # v1.9.5
    GIT_PROGRESS OFF)

  # Static libraries only, and nothing of the projects' own programs,
  # tests or installation.
  set(BUILD_SHARED_LIBS OFF)
  set(BUILD_STATIC_LIBS ON CACHE BOOL "")
  # The 8-bit library with Unicode; the JIT would need executable memory,
  # which the hardened runtime refuses without an entitlement.
  set(PCRE2_BUILD_PCRE2_8 ON CACHE BOOL "")
  set(PCRE2_SUPPORT_UNICODE ON CACHE BOOL "")
  set(PCRE2_SUPPORT_JIT OFF CACHE BOOL "")
  set(PCRE2_BUILD_PCRE2GREP OFF CACHE BOOL "")
  set(PCRE2_BUILD_TESTS OFF CACHE BOOL "")
  set(PCRE2_SHOW_REPORT OFF CACHE BOOL "")
  set(UTF8PROC_INSTALL OFF CACHE BOOL "")
  set(UTF8PROC_ENABLE_TESTING OFF CACHE BOOL "")
  set(BUILD_GMOCK OFF CACHE BOOL "")
  set(INSTALL_GTEST OFF CACHE BOOL "")
  set(BENCHMARK_ENABLE_TESTING OFF CACHE BOOL "")
  set(BENCHMARK_ENABLE_INSTALL OFF CACHE BOOL "")
  set(BENCHMARK_ENABLE_WERROR OFF CACHE BOOL "")
  set(BENCHMARK_INSTALL_DOCS OFF CACHE BOOL "")
  FetchContent_MakeAvailable(pcre2 utf8proc googletest benchmark)

  # Both libraries export the definitions their headers need for static
  # linking (PCRE2_STATIC, UTF8PROC_STATIC) and their include folders.
  add_library(PkgConfig::PCRE2 ALIAS pcre2-8-static)
  add_library(PkgConfig::UTF8PROC ALIAS utf8proc)
  set(benchmark_FOUND TRUE)
else()
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(PCRE2 REQUIRED IMPORTED_TARGET libpcre2-8)
  pkg_check_modules(UTF8PROC REQUIRED IMPORTED_TARGET libutf8proc)
  find_package(GTest REQUIRED)
  find_package(benchmark QUIET)
endif()
# Header-only: the same on every system.
find_package(nlohmann_json 3.11 REQUIRED)
