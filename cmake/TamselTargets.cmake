# Unity batches of a library never mix folders. A program takes a whole batch from the archive
# when it needs one function of it, and with it everything that batch calls: batches cut
# along folders keep that within one concern, so the command-line tool, which uses the store
# but no audio, never pulls in capture code and the system libraries behind it.
function(tamsel_unity_by_folder target)
    get_target_property(sources ${target} SOURCES)
    set_target_properties(${target} PROPERTIES UNITY_BUILD_MODE GROUP)
    foreach(source IN LISTS sources)
        cmake_path(GET source PARENT_PATH folder)
        file(RELATIVE_PATH folder "${PROJECT_SOURCE_DIR}" "${folder}")
        string(MAKE_C_IDENTIFIER "${folder}" group)
        if(NOT DEFINED count_${group})
            set(count_${group} 0)
        endif()
        math(EXPR batch "${count_${group}} / ${TAMSEL_UNITY_BATCH_SIZE}")
        math(EXPR count_${group} "${count_${group}} + 1")
        set_source_files_properties("${source}" TARGET_DIRECTORY ${target}
            PROPERTIES UNITY_GROUP "${group}_${batch}")
    endforeach()
endfunction()

# One static library per top folder, its sources found by glob so that adding a
# file needs no edit here. Folders listed in EXCLUDE stay out (desktop back ends,
# test fakes), each of which gets a library of its own.
function(tamsel_add_library name)
    cmake_parse_arguments(ARG "" "" "EXCLUDE;PUBLIC_DEPS;PRIVATE_DEPS" ${ARGN})
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS
        "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp" "${CMAKE_CURRENT_SOURCE_DIR}/*.c")
    foreach(excluded IN LISTS ARG_EXCLUDE)
        list(FILTER sources EXCLUDE REGEX "^${CMAKE_CURRENT_SOURCE_DIR}/${excluded}/")
    endforeach()
    if(NOT sources)
        # A folder of headers only so far.
        add_library(${name} INTERFACE)
        target_include_directories(${name} INTERFACE "${PROJECT_SOURCE_DIR}" "${PROJECT_BINARY_DIR}/generated")
        target_link_libraries(${name} INTERFACE ${ARG_PUBLIC_DEPS})
        return()
    endif()
    add_library(${name} STATIC ${sources})
    tamsel_unity_by_folder(${name})
    target_include_directories(${name} PUBLIC "${PROJECT_SOURCE_DIR}" "${PROJECT_BINARY_DIR}/generated")
    target_link_libraries(${name} PUBLIC ${ARG_PUBLIC_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
endfunction()

# A library made of one sub-folder only (for example Platform/Testing), less the sub-folders of it
# listed in EXCLUDE.
function(tamsel_add_folder_library name folder)
    cmake_parse_arguments(ARG "" "" "EXCLUDE;PUBLIC_DEPS;PRIVATE_DEPS" ${ARGN})
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS
        "${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.cpp")
    foreach(excluded IN LISTS ARG_EXCLUDE)
        list(FILTER sources EXCLUDE REGEX "^${CMAKE_CURRENT_SOURCE_DIR}/${folder}/${excluded}/")
    endforeach()
    if(NOT sources)
        add_library(${name} INTERFACE)
        target_link_libraries(${name} INTERFACE ${ARG_PUBLIC_DEPS})
        return()
    endif()
    add_library(${name} STATIC ${sources})
    tamsel_unity_by_folder(${name})
    target_include_directories(${name} PUBLIC "${PROJECT_SOURCE_DIR}" "${PROJECT_BINARY_DIR}/generated")
    target_link_libraries(${name} PUBLIC ${ARG_PUBLIC_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
endfunction()

# One GoogleTest executable per library, from every test source under tests/<folder>.
function(tamsel_add_test_suite name folder)
    cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS
        "${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.cpp" "${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.c")
    if(NOT sources)
        return()
    endif()
    add_executable(${name} ${sources} "${PROJECT_SOURCE_DIR}/tests/Support/TestMain.cpp")
    target_link_libraries(${name} PRIVATE ${ARG_DEPS} tamsel_test_support GTest::gmock GTest::gtest)
    # Parameterized tests are named by their index or name generator, never by the printed
    # parameter, which can hold raw bytes, pointers or paths and so change from build to build.
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 NO_PRETTY_TYPES NO_PRETTY_VALUES
        PROPERTIES ENVIRONMENT "TAMSEL_FIXTURES=${CMAKE_CURRENT_SOURCE_DIR}/fixtures")
endfunction()

# A back end built as a module of its own, opened on first use (Platform/Foundation/LoadableModule): it
# lies in the folder every program searches, exports only its entry point, keeps to itself the copies of
# the archives it links, records only the shared libraries it calls into, leaves nothing undefined, and
# is installed beside the others. USED_BY names the library (or program) whose users open it, which is
# then built after it.
function(tamsel_add_module name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;USED_BY" ${ARGN})
    add_library(${name} MODULE ${ARG_SOURCES})
    target_include_directories(${name} PRIVATE "${PROJECT_SOURCE_DIR}")
    target_link_libraries(${name} PRIVATE ${ARG_LIBS})
    # Its libraries are the system's: without a search path of its own, the loader looks for them nowhere
    # else, in the build tree as once installed.
    set_target_properties(${name} PROPERTIES LIBRARY_OUTPUT_DIRECTORY "${TAMSEL_MODULE_DIR}"
        CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON BUILD_WITH_INSTALL_RPATH ON INSTALL_RPATH "")
    target_link_options(${name} PRIVATE "LINKER:--exclude-libs,ALL" "LINKER:--as-needed" "LINKER:--no-undefined")
    foreach(user IN LISTS ARG_USED_BY)
        add_dependencies(${user} ${name})
    endforeach()
    install(TARGETS ${name} LIBRARY DESTINATION lib/TamselVoice)
endfunction()

# Client code of Wayland protocols, made at build time by wayland-scanner from the XML descriptions kept
# in the tree, as Wayland clients do: for <folder>/<name>.xml, the header
# "<folder>/<name>-client-protocol.h" under the generated folder, with typed wrappers of every request,
# and the interface tables compiled into `target`.
function(tamsel_add_wayland_protocols target)
    cmake_parse_arguments(ARG "" "" "XML" ${ARGN})
    foreach(xml IN LISTS ARG_XML)
        cmake_path(ABSOLUTE_PATH xml BASE_DIRECTORY "${CMAKE_CURRENT_SOURCE_DIR}")
        file(RELATIVE_PATH relative "${PROJECT_SOURCE_DIR}" "${xml}")
        cmake_path(REMOVE_EXTENSION relative LAST_ONLY)
        set(header "${PROJECT_BINARY_DIR}/generated/${relative}-client-protocol.h")
        set(code "${PROJECT_BINARY_DIR}/generated/${relative}-protocol.c")
        add_custom_command(OUTPUT "${header}" "${code}"
            COMMAND "${WAYLAND_SCANNER}" client-header "${xml}" "${header}"
            COMMAND "${WAYLAND_SCANNER}" private-code "${xml}" "${code}"
            DEPENDS "${xml}" VERBATIM)
        target_sources(${target} PRIVATE "${header}" "${code}")
        set_source_files_properties("${code}" TARGET_DIRECTORY ${target}
            PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    endforeach()
    target_include_directories(${target} PRIVATE "${PROJECT_BINARY_DIR}/generated")
endfunction()
