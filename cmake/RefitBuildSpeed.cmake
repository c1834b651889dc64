# How the build spends less CPU: on a two-core machine the whole CI run must stay well inside its
# budget. Nothing here changes what is built or checked.

# Unity builds. Nearly all of the compile time goes into generating the same inline library code
# (json, fmt, glm, gtest, the standard library) again in every file; a batch of files compiled as
# one translation unit generates it once. The catch: names in anonymous namespaces and file-level
# statics of the files in one batch share a scope. A file whose helpers clash with another file's
# goes into REFIT_OWN_UNITS below (or gets a more specific name); -DREFIT_UNITY=OFF builds file by
# file.
option(REFIT_UNITY "Compile each target's sources in batches (much cheaper builds)" ON)
set(REFIT_UNITY_BATCH 8 CACHE STRING "Source files per unity batch")
if(REFIT_UNITY)
    set(CMAKE_UNITY_BUILD ON)
    set(CMAKE_UNITY_BUILD_BATCH_SIZE ${REFIT_UNITY_BATCH})
    # gcc warns when a class declared outside the main file (every file of a batch is included)
    # holds a type from an anonymous namespace: test fixtures and writer state do that by design.
    target_compile_options(refit_warnings INTERFACE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
endif()

# Files compiled on their own, as regexes on the path below the source folder. Files that define a
# single-header library's implementation (`#define STB_..._IMPLEMENTATION`) are found by themselves.
set(REFIT_OWN_UNITS
    # its scene `Builder` and vector readers share their names with JsonText.cpp's
    "^app/platform/scene/SceneFile\\.cpp$"
)

function(refit_unity_own_units dir)
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS targets)
        get_target_property(type ${target} TYPE)
        if(type STREQUAL "INTERFACE_LIBRARY" OR type STREQUAL "UTILITY")
            continue()
        endif()
        get_target_property(srcs ${target} SOURCES)
        get_target_property(src_dir ${target} SOURCE_DIR)
        foreach(src IN LISTS srcs)
            if(NOT src MATCHES "\\.(cpp|cc|cxx)$")
                continue()
            endif()
            if(NOT IS_ABSOLUTE ${src})
                set(src ${src_dir}/${src})
            endif()
            if(NOT EXISTS ${src})
                continue()
            endif()
            file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${src})
            set(own FALSE)
            foreach(pattern IN LISTS REFIT_OWN_UNITS)
                if(rel MATCHES "${pattern}")
                    set(own TRUE)
                endif()
            endforeach()
            if(NOT own)
                file(STRINGS ${src} impl REGEX "^[ \t]*#[ \t]*define[ \t]+[A-Z0-9_]+_IMPLEMENTATION")
                if(impl)
                    set(own TRUE)
                endif()
            endif()
            if(own)
                set_source_files_properties(${src} TARGET_DIRECTORY ${target}
                    PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
            endif()
        endforeach()
    endforeach()
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    foreach(sub IN LISTS subdirs)
        refit_unity_own_units(${sub})
    endforeach()
endfunction()

# lld links the many test executables in a fraction of the time of ld.bfd.
option(REFIT_LLD "Link with lld when the compiler can" ON)
if(REFIT_LLD)
    include(CheckLinkerFlag)
    check_linker_flag(CXX -fuse-ld=lld REFIT_HAS_LLD)
    if(REFIT_HAS_LLD)
        add_link_options(-fuse-ld=lld)
    endif()
endif()
