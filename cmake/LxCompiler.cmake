# Compiler settings shared by every target of the suite.
set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
set(CMAKE_AUTOMOC ON)
# moc reads only a target's own headers: it need not wait until the libraries the target
# links are built, so every layer compiles at once.
set(CMAKE_AUTOGEN_ORIGIN_DEPENDS OFF)
set(CMAKE_EXPORT_COMPILE_COMMANDS ON)

option(LX_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(LX_WERROR "Treat warnings as errors" OFF)
option(LX_PCH "Precompile the Qt, GoogleTest and standard headers" ON)
option(LX_UNITY "Compile each target's sources in batches (unity build)" ON)
set(LX_UNITY_BATCH 8 CACHE STRING "Sources per unity batch")
# Sanitizer builds keep line tables only (enough for every stack trace); "full" for a debugger.
set(LX_DEBUG_INFO "" CACHE STRING "Debug info: lines, full, or empty for the build type's")


find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM)
    # A precompiled header is only cached when ccache may ignore its defines and time macros.
    set(lx_launcher "${CMAKE_COMMAND}" -E env
        "CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime"
        "${CCACHE_PROGRAM}")
    set(CMAKE_C_COMPILER_LAUNCHER ${lx_launcher})
    set(CMAKE_CXX_COMPILER_LAUNCHER ${lx_launcher})
endif()

set(LX_WARNINGS -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Woverloaded-virtual
    -Wno-missing-field-initializers)
if(LX_WERROR)
    list(APPEND LX_WARNINGS -Werror)
endif()
if(LX_UNITY)
    set(CMAKE_UNITY_BUILD ON)
    set(CMAKE_UNITY_BUILD_BATCH_SIZE ${LX_UNITY_BATCH})
    # A batch includes its sources, so a fixture in an anonymous namespace looks to the
    # compiler like one declared in a header; each source is still its own namespace scope.
    list(APPEND LX_WARNINGS -Wno-subobject-linkage)
endif()
# CMake warns of a precompiled header that does not fit a target; that never stops the build.
if(LX_PCH AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    list(APPEND LX_WARNINGS -Wno-error=invalid-pch)
endif()

if(LX_SANITIZE)
    add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all
                        -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined -fno-sanitize-recover=all)
    if(LX_DEBUG_INFO STREQUAL "")
        set(LX_DEBUG_INFO lines)
    endif()
endif()
if(LX_DEBUG_INFO STREQUAL "lines")
    foreach(lang C CXX)
        string(REGEX REPLACE "(^| )-g[0-9]?( |$)" " " CMAKE_${lang}_FLAGS_DEBUG
               "${CMAKE_${lang}_FLAGS_DEBUG}")
        string(APPEND CMAKE_${lang}_FLAGS_DEBUG " -g1")
    endforeach()
elseif(LX_DEBUG_INFO STREQUAL "full")
    foreach(lang C CXX)
        string(APPEND CMAKE_${lang}_FLAGS_DEBUG " -g")
    endforeach()
endif()

# The fastest linker at hand: lld, then gold.
include(CheckLinkerFlag)
foreach(ld lld gold)
    check_linker_flag(CXX "-fuse-ld=${ld}" LX_HAS_LD_${ld})
    if(LX_HAS_LD_${ld})
        add_link_options("-fuse-ld=${ld}")
        break()
    endif()
endforeach()

# Release objects keep each function and datum in a section of its own, so that a program
# linked with --gc-sections (a bench timed as a whole process) leaves out the code it never
# calls, and the shared libraries that only that code needs are then not loaded at its start.
string(APPEND CMAKE_CXX_FLAGS_RELEASE " -ffunction-sections -fdata-sections")
