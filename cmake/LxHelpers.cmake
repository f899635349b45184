# Helper functions: one library per folder, gathered from its sources.

# lx_use_pch(<target> <core|widgets|tests>): the target compiles with the group's precompiled
# header (cmake/pch/<group>.h). The first target of a group builds it; every later one reuses
# that build, so each header is precompiled once. The targets of a group share their compile
# flags, as reuse needs.
function(lx_use_pch target group)
    if(NOT LX_PCH)
        return()
    endif()
    get_property(donor GLOBAL PROPERTY LX_PCH_DONOR_${group})
    if(donor)
        target_precompile_headers(${target} REUSE_FROM ${donor})
    else()
        target_precompile_headers(${target} PRIVATE "${PROJECT_SOURCE_DIR}/cmake/pch/${group}.h")
        set_property(GLOBAL PROPERTY LX_PCH_DONOR_${group} ${target})
    endif()
endfunction()

# lx_glob_sources(<out-var> <dir> [EXCLUDE <subdir>...] [RECURSE])
function(lx_glob_sources out dir)
    cmake_parse_arguments(A "RECURSE" "" "EXCLUDE" ${ARGN})
    if(A_RECURSE)
        file(GLOB_RECURSE srcs CONFIGURE_DEPENDS "${dir}/*.cpp" "${dir}/*.h")
    else()
        file(GLOB srcs CONFIGURE_DEPENDS "${dir}/*.cpp" "${dir}/*.h")
    endif()
    foreach(ex IN LISTS A_EXCLUDE)
        list(FILTER srcs EXCLUDE REGEX "^${dir}/${ex}/")
    endforeach()
    set(${out} ${srcs} PARENT_SCOPE)
endfunction()

# Sources compiled on their own in a unity build: each declares a file-local name (anonymous
# namespace or static) that another source of its target declares too. A clash shows as a
# "redefinition" error (or a -Wshadow one) in a Unity/unity_N_cxx.cxx file; list one of the two
# sources here.
# Configuring with -DLX_UNITY_BATCH=0 puts each target in one batch and shows every clash.
set(LX_OWN_UNIT_SOURCES
    framework/text_markers.cpp
    lexis/vocabler_tree.cpp
    platform/files/file_comparer.cpp
    runtime/signatures.cpp
    platform/system/tools.cpp
    programs/recaster/text_convert_form.cpp
    programs/recaster/text_converter_search_engine.cpp
    tests/framework/text_markers_test.cpp
    tests/model/holder_container_test.cpp
    tests/platform/file_chunker_test.cpp
    tests/platform/settings_contract_test.cpp
    tests/platform/text_loader_test.cpp
    tests/programs/duomatch/saved_list_input_test.cpp
    tests/programs/glyphcensus/conversion_test.cpp
    tests/programs/pagepeek/viewed_file_test.cpp
    tests/programs/recaster/text_convert_form_test.cpp)

# lx_unity_exclusions(<target>): the target's sources named in LX_OWN_UNIT_SOURCES stay out of
# its unity batches.
function(lx_unity_exclusions target)
    get_target_property(srcs ${target} SOURCES)
    get_target_property(dir ${target} SOURCE_DIR)
    foreach(src IN LISTS srcs)
        cmake_path(ABSOLUTE_PATH src BASE_DIRECTORY "${dir}" NORMALIZE OUTPUT_VARIABLE abs)
        cmake_path(RELATIVE_PATH abs BASE_DIRECTORY "${PROJECT_SOURCE_DIR}" OUTPUT_VARIABLE rel)
        if(rel IN_LIST LX_OWN_UNIT_SOURCES)
            set_source_files_properties("${src}" TARGET_DIRECTORY ${target}
                                        PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
        endif()
    endforeach()
endfunction()

# lx_light_moc(<target>): the target's moc collection compiles without the precompiled header.
# An executable seldom declares a QObject of its own, so that file is nearly always empty, and
# loading the header would cost more than compiling it.
function(lx_light_moc target)
    get_target_property(bin ${target} BINARY_DIR)
    set_source_files_properties("${bin}/${target}_autogen/mocs_compilation.cpp"
                                TARGET_DIRECTORY ${target} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
endfunction()

# lx_add_library(<name> PCH <group> SOURCES ... LINK ...): a static library of our own code.
function(lx_add_library name)
    cmake_parse_arguments(A "" "PCH" "SOURCES;LINK" ${ARGN})
    lx_check_targets(${A_LINK})
    set(cpps ${A_SOURCES})
    list(FILTER cpps INCLUDE REGEX "\\.cpp$")
    if(NOT cpps)
        return()
    endif()
    add_library(${name} STATIC ${A_SOURCES})
    target_include_directories(${name} PUBLIC "${PROJECT_SOURCE_DIR}")
    target_compile_options(${name} PRIVATE ${LX_WARNINGS})
    target_compile_definitions(${name} PUBLIC QT_NO_CAST_FROM_ASCII QT_NO_CAST_TO_ASCII
                               QT_NO_KEYWORDS)
    target_link_libraries(${name} PUBLIC ${A_LINK})
    lx_unity_exclusions(${name})
    if(A_PCH)
        lx_use_pch(${name} ${A_PCH})
    endif()
endfunction()

# lx_fixed_address(<target>): the executable is linked at a fixed address. A position-independent
# test executable under the sanitizers carries more than half a million relative relocations
# (the sanitizers' metadata points at names and types), and the loader patches every one of them
# at each start; ctest starts each test in a process of its own. Shipped programs stay
# position-independent.
function(lx_fixed_address target)
    target_link_options(${target} PRIVATE -no-pie)
endfunction()

# lx_add_program(<name> LIBRARY <lib> [PCH <group>] [SOURCES ...]): an executable of our own
# code linked to <lib> (programs/<name>/main.cpp, the benches, the test peer).
function(lx_add_program name)
    cmake_parse_arguments(A "" "LIBRARY;PCH" "SOURCES" ${ARGN})
    lx_check_targets(${A_LIBRARY})
    add_executable(${name} ${A_SOURCES})
    target_compile_options(${name} PRIVATE ${LX_WARNINGS})
    target_link_libraries(${name} PRIVATE ${A_LIBRARY})
    if(A_PCH)
        lx_use_pch(${name} ${A_PCH})
        lx_light_moc(${name})
    endif()
endfunction()

# lx_add_test(<name> SOURCES ... LINK ...): a GoogleTest executable with the shared test main.
function(lx_add_test name)
    cmake_parse_arguments(A "" "" "SOURCES;LINK" ${ARGN})
    lx_check_targets(${A_LINK})
    if(NOT A_SOURCES)
        return()
    endif()
    add_executable(${name} ${A_SOURCES})
    target_compile_options(${name} PRIVATE ${LX_WARNINGS})
    target_link_libraries(${name} PRIVATE lx_test_support ${A_LINK})
    lx_fixed_address(${name})
    lx_use_pch(${name} tests)
    lx_light_moc(${name})
    lx_unity_exclusions(${name})
    set_property(GLOBAL APPEND PROPERTY LX_TEST_EXECUTABLES ${name})
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST NO_PRETTY_VALUES
                         PROPERTIES TIMEOUT 120
                         ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LX_TEST_BIN_DIR=${CMAKE_BINARY_DIR}/bin")
endfunction()

# lx_check_targets(<item>...): every item named lx_... must be a target defined already (a
# layer links only what is below it, and lower layers are added first). A misspelt or missing
# name is a configure error instead of a library that silently drops out of the link.
function(lx_check_targets)
    foreach(t IN LISTS ARGN)
        if(t MATCHES "^lx_" AND NOT TARGET ${t})
            message(FATAL_ERROR "${CMAKE_CURRENT_LIST_FILE}: links ${t}, which is no target "
                                "(misspelt, or defined after the folder that links it)")
        endif()
    endforeach()
endfunction()

# lx_folder_library(<name> [PCH <group>] [EXCLUDE <regex>...] LINK ...): the library <name> of
# this folder's own sources; its sub-folders are libraries of their own. A folder without
# sources yet gives an interface library, so the layers above can link it already.
function(lx_folder_library name)
    cmake_parse_arguments(A "" "PCH" "LINK;EXCLUDE" ${ARGN})
    lx_check_targets(${A_LINK})
    lx_glob_sources(srcs "${CMAKE_CURRENT_SOURCE_DIR}")
    foreach(ex IN LISTS A_EXCLUDE)
        list(FILTER srcs EXCLUDE REGEX "${ex}")
    endforeach()
    set(cpps ${srcs})
    list(FILTER cpps INCLUDE REGEX "\\.cpp$")
    if(NOT cpps)
        add_library(${name} INTERFACE)
        target_include_directories(${name} INTERFACE "${PROJECT_SOURCE_DIR}")
        target_link_libraries(${name} INTERFACE ${A_LINK})
        return()
    endif()
    set(pch)
    if(A_PCH)
        set(pch PCH ${A_PCH})
    endif()
    lx_add_library(${name} ${pch} SOURCES ${srcs} LINK ${A_LINK})
endfunction()

# lx_program_folder(<name> LINK ...): programs/<name>: the library lx_<name> of every source
# but main.cpp, and the program <name> from main.cpp.
function(lx_program_folder name)
    cmake_parse_arguments(A "" "" "LINK" ${ARGN})
    lx_check_targets(${A_LINK})
    lx_glob_sources(srcs "${CMAKE_CURRENT_SOURCE_DIR}" RECURSE)
    list(FILTER srcs EXCLUDE REGEX "/main\\.cpp$")
    lx_add_library(lx_${name} PCH widgets SOURCES ${srcs} LINK ${A_LINK} Qt6::Widgets)
    if(TARGET lx_${name} AND EXISTS "${CMAKE_CURRENT_SOURCE_DIR}/main.cpp")
        lx_add_program(${name} LIBRARY lx_${name} PCH widgets SOURCES main.cpp)
    endif()
endfunction()
