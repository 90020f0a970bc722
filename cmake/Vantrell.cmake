# Shared build settings: warnings, sanitizers, third-party packages and the helpers that every
# folder's CMakeLists.txt uses.
if(EMSCRIPTEN)
  include(${CMAKE_CURRENT_LIST_DIR}/Web.cmake)
else()
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(GTest REQUIRED)
find_package(benchmark REQUIRED)
find_package(fmt REQUIRED)
find_package(nlohmann_json REQUIRED)
find_package(glm REQUIRED)
find_package(CLI11 REQUIRED)
find_package(SQLite3 REQUIRED)
find_package(Bullet REQUIRED)
pkg_check_modules(ENET REQUIRED IMPORTED_TARGET libenet)
pkg_check_modules(SODIUM REQUIRED IMPORTED_TARGET libsodium)
pkg_check_modules(PUGIXML REQUIRED IMPORTED_TARGET pugixml)
pkg_check_modules(PQXX REQUIRED IMPORTED_TARGET libpqxx)
# Debian builds cpp-httplib as a shared library with TLS/zlib/brotli on; its header must see the same
# defines or the classes differ in layout from the library's.
pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
find_path(HTTPLIB_INCLUDE_DIR httplib.h REQUIRED)
find_path(MSGPACK_INCLUDE_DIR msgpack.hpp REQUIRED)
endif()

enable_testing()

# Flags for our own code only; third-party headers come in as system includes.
set(VANTRELL_WARNINGS -Wall -Wextra -Werror -Wno-missing-field-initializers)
# GCC 12 at -O3 reports assigning a short literal to a std::string as overlapping memory
# (-Wrestrict inside the standard library); the other build types keep the warning.
list(APPEND VANTRELL_WARNINGS $<$<AND:$<CXX_COMPILER_ID:GNU>,$<CONFIG:Release>>:-Wno-restrict>)
set(VANTRELL_SAN_FLAGS "")
if(VANTRELL_SANITIZE)
  # GCC's sanitizer instrumentation makes -Wmaybe-uninitialized report standard-library internals
  # (std::regex's std::function members) as errors; plain builds keep the warning.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    list(APPEND VANTRELL_WARNINGS -Wno-maybe-uninitialized)
  endif()
  set(VANTRELL_SAN_FLAGS -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_compile_options(${VANTRELL_SAN_FLAGS})
  add_link_options(${VANTRELL_SAN_FLAGS})
endif()
# The sanitizer and fuzz builds (RelWithDebInfo) compile at -O1 -g1: against -O2 -g that halves each
# unit's compile time and object size (HttpBackendServer.cpp 32 s -> 16 s), and -g1 keeps the line
# tables, so reports still name file:line, inlined frames included. Plain RelWithDebInfo keeps -O2 -g.
if(VANTRELL_SANITIZE OR VANTRELL_FUZZ)
  add_compile_options($<$<CONFIG:RelWithDebInfo>:-O1> $<$<CONFIG:RelWithDebInfo>:-g1>)
endif()
if(VANTRELL_FUZZ)
  # libFuzzer steers by the coverage of the code under test and ASan must see that code's memory, so
  # the libraries are instrumented too, not only the fuzz entry points (which add -fsanitize=fuzzer).
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

# msgpack-cxx: header only, without boost.
add_library(vantrell_msgpack INTERFACE)
target_include_directories(vantrell_msgpack SYSTEM INTERFACE ${MSGPACK_INCLUDE_DIR})
target_compile_definitions(vantrell_msgpack INTERFACE MSGPACK_NO_BOOST)
# Native only: the web build has no HTTP client (the browser's fetch is to serve there), and
# cmake/Web.cmake compiles stb's implementation itself.
if(NOT EMSCRIPTEN)
add_library(vantrell_httplib INTERFACE)
target_include_directories(vantrell_httplib SYSTEM INTERFACE ${HTTPLIB_INCLUDE_DIR})
target_link_libraries(vantrell_httplib INTERFACE PkgConfig::HTTPLIB Threads::Threads)
# stb (truetype, image writing): one shared copy for the GUI's text measurement and the window's
# font atlas, so both measure with the same code.
find_library(STB_LIBRARY NAMES stb REQUIRED)
add_library(vantrell_stb INTERFACE)
target_link_libraries(vantrell_stb INTERFACE ${STB_LIBRARY})
endif()
add_library(vantrell_bullet INTERFACE)
target_include_directories(vantrell_bullet SYSTEM INTERFACE ${BULLET_INCLUDE_DIRS})
target_link_libraries(vantrell_bullet INTERFACE ${BULLET_LIBRARIES})

# vantrell_library(NAME [DEPS ...]): a static library of every .cpp in the calling folder,
# with src/ as the include root.
function(vantrell_library name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
  target_compile_options(${name} PRIVATE ${VANTRELL_WARNINGS})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
endfunction()

# vantrell_test(NAME LABEL [SOURCES ...] [DEPS ...]): one GoogleTest program registered with ctest
# under a label. Without SOURCES, every .cpp of the calling folder.
function(vantrell_test name)
  cmake_parse_arguments(ARG "" "LABEL;TIMEOUT" "SOURCES;DEPS" ${ARGN})
  if(NOT ARG_SOURCES)
    file(GLOB ARG_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/tests)
  target_compile_options(${name} PRIVATE ${VANTRELL_WARNINGS})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gtest_main GTest::gmock)
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  # The web build's tests (run under node) carry the label web beside their own.
  if(EMSCRIPTEN)
    list(PREPEND ARG_LABEL web)
  endif()
  # One ctest entry per program keeps start-up cost low; the program's own output names the cases.
  add_test(NAME ${name} COMMAND ${name} --gtest_color=no)
  set_tests_properties(${name} PROPERTIES LABELS "${ARG_LABEL}" TIMEOUT ${ARG_TIMEOUT}
    ENVIRONMENT "VANTRELL_SOURCE_DIR=${CMAKE_SOURCE_DIR};VANTRELL_BINARY_DIR=${CMAKE_BINARY_DIR}")
endfunction()

# vantrell_bench(NAME SOURCES ... DEPS ...): a Google Benchmark program.
function(vantrell_bench name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  # tests/ for the shared helpers in tests/support (starting servers, counting allocations).
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/tests)
  target_compile_options(${name} PRIVATE ${VANTRELL_WARNINGS})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} benchmark::benchmark)
endfunction()

# vantrell_fuzz(NAME SOURCES ... DEPS ...): a libFuzzer target (clang only).
function(vantrell_fuzz name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/src)
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_libraries(${name} PRIVATE ${ARG_DEPS})
endfunction()

# vantrell_wanted(PATH VAR): VAR is TRUE unless VANTRELL_ONLY is set and no prefix of it matches
# PATH (a path relative to the source root).
function(vantrell_wanted path var)
  set(${var} TRUE PARENT_SCOPE)
  if(VANTRELL_ONLY)
    set(${var} FALSE PARENT_SCOPE)
    foreach(prefix ${VANTRELL_ONLY})
      if(path MATCHES "^${prefix}" OR prefix MATCHES "^${path}/")
        set(${var} TRUE PARENT_SCOPE)
        return()
      endif()
    endforeach()
  endif()
endfunction()

# vantrell_add_subfolders(): adds every folder below the calling one that has a CMakeLists.txt
# (and that VANTRELL_ONLY keeps).
function(vantrell_add_subfolders)
  file(GLOB lists CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*/CMakeLists.txt)
  foreach(list ${lists})
    get_filename_component(dir ${list} DIRECTORY)
    file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${dir})
    vantrell_wanted(${rel} wanted)
    if(wanted)
      add_subdirectory(${dir})
    endif()
  endforeach()
endfunction()

# vantrell_add_tree(PATH): adds PATH (relative to the source root) and every folder below it that has a
# CMakeLists.txt, parents first (and only those VANTRELL_ONLY keeps).
function(vantrell_add_tree path)
  file(GLOB_RECURSE lists CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${path}/CMakeLists.txt)
  list(SORT lists)
  foreach(list ${lists})
    get_filename_component(dir ${list} DIRECTORY)
    file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${dir})
    vantrell_wanted(${rel} wanted)
    if(wanted)
      add_subdirectory(${dir} ${CMAKE_BINARY_DIR}/${rel})
    endif()
  endforeach()
endfunction()

# vantrell_window_test(NAME LABELS "l1;l2" SOURCES ... DEPS ... [NEEDS targets...]): a GoogleTest
# program run in the real SDL window under Xvfb with Mesa's software OpenGL and SDL's dummy audio.
# SDL is told to use X11: probing Wayland first loads and unloads its library, which the leak check
# then reports. VANTRELL_CLIENT names the vantrell program for tests that start it.
function(vantrell_window_test name)
  cmake_parse_arguments(ARG "" "" "LABELS;SOURCES;DEPS;NEEDS" ${ARGN})
  find_program(XVFB Xvfb REQUIRED)
  find_program(XAUTH xauth REQUIRED)
  add_executable(${name} ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/tests)
  target_compile_options(${name} PRIVATE ${VANTRELL_WARNINGS})
  target_compile_definitions(${name} PRIVATE VANTRELL_TEST_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    VANTRELL_TEST_BINARY_DIR="${CMAKE_BINARY_DIR}")
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gtest_main)
  if(ARG_NEEDS)
    add_dependencies(${name} ${ARG_NEEDS})
  endif()
  add_test(NAME ${name}
    COMMAND ${CMAKE_SOURCE_DIR}/scripts/with-xvfb $<TARGET_FILE:${name}> --gtest_color=no)
  set_tests_properties(${name} PROPERTIES LABELS "${ARG_LABELS}" TIMEOUT 600
    ENVIRONMENT "VANTRELL_SOURCE_DIR=${CMAKE_SOURCE_DIR};VANTRELL_BINARY_DIR=${CMAKE_BINARY_DIR};LIBGL_ALWAYS_SOFTWARE=1;SDL_AUDIODRIVER=dummy;SDL_VIDEODRIVER=x11;VANTRELL_CLIENT=$<TARGET_FILE:vantrell>")
endfunction()
