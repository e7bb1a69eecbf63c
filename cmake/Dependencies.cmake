# Every library here comes from Debian packages installed by scripts/install-deps.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(fmt REQUIRED)
find_package(nlohmann_json 3 REQUIRED)
pkg_check_modules(ICU REQUIRED IMPORTED_TARGET icu-uc icu-i18n)

find_package(SQLite3 REQUIRED)
# ICU and SQLite as a program links them: their shared libraries, or the archives their -dev packages
# ship for a program that sets TAMSEL_STATIC_ICU_AND_SQLITE. Binding the shared libraries' symbols at
# every start weighs on a process that lives for milliseconds (the command-line tool); the libraries
# link through these two targets so that the choice is the program's.
find_library(ICU_I18N_ARCHIVE libicui18n.a REQUIRED)
find_library(ICU_UC_ARCHIVE libicuuc.a REQUIRED)
find_library(ICU_DATA_ARCHIVE libicudata.a REQUIRED)
find_library(SQLITE3_ARCHIVE libsqlite3.a REQUIRED)
set(linking_archives "$<BOOL:$<TARGET_PROPERTY:TAMSEL_STATIC_ICU_AND_SQLITE>>")
add_library(tamsel_icu INTERFACE)
target_link_libraries(tamsel_icu INTERFACE
    "$<${linking_archives}:${ICU_I18N_ARCHIVE};${ICU_UC_ARCHIVE};${ICU_DATA_ARCHIVE}>"
    "$<$<NOT:${linking_archives}>:PkgConfig::ICU>")
target_include_directories(tamsel_icu INTERFACE ${ICU_INCLUDE_DIRS})
add_library(tamsel_sqlite INTERFACE)
target_link_libraries(tamsel_sqlite INTERFACE
    "$<IF:${linking_archives},${SQLITE3_ARCHIVE},SQLite::SQLite3>")
target_include_directories(tamsel_sqlite INTERFACE ${SQLite3_INCLUDE_DIRS})

if(TAMSEL_BUILD_TESTS)
    find_package(GTest REQUIRED)
endif()
if(TAMSEL_BUILD_TESTS OR TAMSEL_BUILD_BENCHMARKS)
    # The reference the SentencePiece tokenizer is checked against and measured beside; tests and
    # benchmarks only. The processor library alone: pkg-config's flags add the trainer's, and the two
    # libraries' copies of the same command-line flags are destroyed twice when a program exits.
    find_path(SENTENCEPIECE_INCLUDE_DIR sentencepiece_processor.h REQUIRED)
    find_library(SENTENCEPIECE_LIBRARY sentencepiece REQUIRED)
    add_library(SentencePiece::sentencepiece UNKNOWN IMPORTED)
    set_target_properties(SentencePiece::sentencepiece PROPERTIES
        IMPORTED_LOCATION "${SENTENCEPIECE_LIBRARY}"
        INTERFACE_INCLUDE_DIRECTORIES "${SENTENCEPIECE_INCLUDE_DIR}")
endif()
if(TAMSEL_BUILD_BENCHMARKS)
    find_package(benchmark REQUIRED)
    # The reference the mel spectrogram's speed is measured against; benchmarks only.
    pkg_check_modules(FFTW3F REQUIRED IMPORTED_TARGET fftw3f)
    # The edit distance the rescorer's similarity is measured against; benchmarks only. Debian's
    # CMake package names a static archive it does not ship, so pkg-config it is.
    pkg_check_modules(EDLIB REQUIRED IMPORTED_TARGET edlib-1)
    # The phonemizer the Kokoro and LuxTTS English phonemizers' speed is measured against; benchmarks only.
    pkg_check_modules(ESPEAK_NG REQUIRED IMPORTED_TARGET espeak-ng)
    # The tagger the Japanese tokenizer's speed is measured against; benchmarks only. Debian's
    # libmecab-dev ships no pkg-config file.
    find_library(MECAB_LIBRARY mecab REQUIRED)
endif()

find_package(ZLIB REQUIRED)
pkg_check_modules(HUNSPELL REQUIRED IMPORTED_TARGET hunspell)
# Inline markdown of the notes. The package defines md4c::md4c and md4c::md4c-html together, so it fails
# to load without the HTML renderer's package; the renderer also decodes named entities.
find_package(md4c CONFIG REQUIRED)

# OpenFst ships neither a CMake package nor a pkg-config file on Debian.
find_path(OPENFST_INCLUDE_DIR fst/fstlib.h REQUIRED)
find_library(OPENFST_LIBRARY fst REQUIRED)
add_library(OpenFst::fst UNKNOWN IMPORTED)
set_target_properties(OpenFst::fst PROPERTIES
    IMPORTED_LOCATION "${OPENFST_LIBRARY}"
    INTERFACE_INCLUDE_DIRECTORIES "${OPENFST_INCLUDE_DIR}"
    INTERFACE_LINK_LIBRARIES "${CMAKE_DL_LIBS}")
find_program(FSTCOMPILE_PROGRAM fstcompile REQUIRED)

pkg_check_modules(KISSFFT REQUIRED IMPORTED_TARGET kissfft-float)
pkg_check_modules(OPENBLAS REQUIRED IMPORTED_TARGET openblas)

pkg_check_modules(SOXR REQUIRED IMPORTED_TARGET soxr)
pkg_check_modules(FFMPEG REQUIRED IMPORTED_TARGET libavformat libavcodec libavutil libswresample)

find_package(CURL REQUIRED)
# The desktop's keyring, where the app's cloud credential is kept; the app's back ends only.
pkg_check_modules(LIBSECRET REQUIRED IMPORTED_TARGET libsecret-1)

pkg_check_modules(PULSE REQUIRED IMPORTED_TARGET libpulse)
# Qt is for the desktop app and its back ends only; the command-line tool links none of it.
find_package(Qt6 REQUIRED COMPONENTS Core DBus Gui Svg Test Widgets)
# The X11 back ends of the desktop: the session's keyboard (XInput 2), synthetic keys (XTest) and the
# keyboard layout (xkbcommon over xcb).
pkg_check_modules(X11 REQUIRED IMPORTED_TARGET x11 xi xtst)
pkg_check_modules(XKBCOMMON REQUIRED IMPORTED_TARGET xkbcommon xkbcommon-x11 xcb xcb-xkb)
# The compositor's own protocols under Wayland: typing through a virtual keyboard, and the clipboard
# through data control.
pkg_check_modules(WAYLAND_CLIENT REQUIRED IMPORTED_TARGET wayland-client)
# Their client code is made from the protocols' XML at build time (tamsel_add_wayland_protocols).
find_program(WAYLAND_SCANNER wayland-scanner REQUIRED)
# Reading the focused text field of other applications: the AT-SPI 2 client.
pkg_check_modules(ATSPI REQUIRED IMPORTED_TARGET atspi-2 gobject-2.0)
# The desktop's reduce-motion setting, read through GSettings.
pkg_check_modules(GIO REQUIRED IMPORTED_TARGET gio-2.0)
# The calendar store of the desktop: Evolution Data Server's calendar client and source registry.
pkg_check_modules(EDS REQUIRED IMPORTED_TARGET libecal-2.0 libedataserver-1.2)

# ONNX Runtime, which runs the neural networks, and what the tests need of it come from npm through
# scripts/install-onnxruntime, into a cache folder outside the tree. The library is opened with dlopen on
# first use: the build links it into its lib/ folder and an install puts it into the prefix's lib/, where the
# programs look for it beside themselves. Without it everything builds, and every model load says how to
# install it.
if(DEFINED ENV{TAMSEL_DEPS_CACHE})
    set(tamsel_deps_cache "$ENV{TAMSEL_DEPS_CACHE}")
elseif(DEFINED ENV{XDG_CACHE_HOME})
    set(tamsel_deps_cache "$ENV{XDG_CACHE_HOME}/tamsel-voice")
else()
    set(tamsel_deps_cache "$ENV{HOME}/.cache/tamsel-voice")
endif()
set(TAMSEL_ONNXRUNTIME_LIBRARY "${tamsel_deps_cache}/onnxruntime-1.30.0/libonnxruntime.so.1"
    CACHE FILEPATH "ONNX Runtime's shared library, from scripts/install-onnxruntime")
set(TAMSEL_SILERO_VAD_GRAPH "${tamsel_deps_cache}/silero-vad-1.0.3/silero_vad.onnx"
    CACHE FILEPATH "The Silero VAD graph the model runtime's tests run")
set(TAMSEL_ONNXRUNTIME_NODE_MODULES "${tamsel_deps_cache}/onnxruntime-node-1.30.0/node_modules"
    CACHE PATH "onnxruntime-node, the reference the tests and benchmarks run the same graphs through")
# The link is made even before the library is there, so that programs built first find it once
# scripts/install-deps has fetched it, without a new build.
file(MAKE_DIRECTORY "${PROJECT_BINARY_DIR}/lib")
file(CREATE_LINK "${TAMSEL_ONNXRUNTIME_LIBRARY}" "${PROJECT_BINARY_DIR}/lib/libonnxruntime.so.1" SYMBOLIC)
if(EXISTS "${TAMSEL_ONNXRUNTIME_LIBRARY}")
    install(FILES "${TAMSEL_ONNXRUNTIME_LIBRARY}" DESTINATION lib)
else()
    message(STATUS "ONNX Runtime not found at ${TAMSEL_ONNXRUNTIME_LIBRARY}: run scripts/install-deps")
endif()
# The tests and benchmarks find the real graph and the reference in the build's onnx/ folder, beside their own.
file(MAKE_DIRECTORY "${PROJECT_BINARY_DIR}/onnx")
foreach(fixture "${TAMSEL_SILERO_VAD_GRAPH}" "${TAMSEL_ONNXRUNTIME_NODE_MODULES}")
    if(EXISTS "${fixture}")
        get_filename_component(fixture_name "${fixture}" NAME)
        file(CREATE_LINK "${fixture}" "${PROJECT_BINARY_DIR}/onnx/${fixture_name}" SYMBOLIC)
    endif()
endforeach()
