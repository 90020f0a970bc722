# The web build: Debian's emscripten (clang 14, libc++ 13) with the flags every target of that build
# shares, our code and the libraries that scripts/web builds alike.
#   cmake -S . -B build/web -DCMAKE_TOOLCHAIN_FILE=cmake/WebToolchain.cmake -DVANTRELL_WEB_DEPS=DIR
# scripts/web does this and fills DIR first.
set(VANTRELL_EMSCRIPTEN_ROOT /usr/share/emscripten CACHE PATH "emscripten's install folder")
include(${VANTRELL_EMSCRIPTEN_ROOT}/cmake/Modules/Platform/Emscripten.cmake)

# -fexceptions: emscripten ignores exceptions by default, and the JSON and parsing code catches them.
# -mtail-call: the engine's tasks hand control from one coroutine to the next (symmetric transfer),
# which clang can only compile to wasm's tail calls.
# -fno-optimize-sibling-calls: with tail calls on, clang 14 turns some returns of a by-value vector
# into sibling calls that pass it wrong (a raycast from a bad origin: no hit); the physics tests
# catch it. Coroutine transfers are tail calls by rule and stay so.
set(VANTRELL_WEB_FLAGS "-fexceptions -mtail-call -fno-optimize-sibling-calls")
set(CMAKE_C_FLAGS_INIT "${VANTRELL_WEB_FLAGS}")
set(CMAKE_CXX_FLAGS_INIT "${VANTRELL_WEB_FLAGS}")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-fexceptions -sALLOW_MEMORY_GROWTH=1")
# node runs the test programs; Node 20's own fetch confuses emscripten's environment detection.
find_program(VANTRELL_NODE node REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${VANTRELL_NODE} --no-experimental-fetch CACHE STRING "" FORCE)
