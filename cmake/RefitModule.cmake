# refit_module(NAME DEPS ...): a static library of every .cpp below the calling folder.
# Headers are included by their path from app/ ("platform/scene/SceneObject.h").
function(refit_module name)
    cmake_parse_arguments(M "" "" "DEPS;EXCLUDE" ${ARGN})
    file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    foreach(ex IN LISTS M_EXCLUDE)
        list(FILTER srcs EXCLUDE REGEX "${CMAKE_CURRENT_SOURCE_DIR}/${ex}/")
    endforeach()
    if(NOT srcs)
        # A module still without sources links as its dependencies.
        add_library(${name} INTERFACE)
        target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR}/app)
        target_link_libraries(${name} INTERFACE ${M_DEPS})
        return()
    endif()
    add_library(${name} STATIC ${srcs})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/app)
    target_link_libraries(${name} PUBLIC ${M_DEPS} PRIVATE refit_warnings)
endfunction()

# refit_test(NAME DEPS ... [LABELS gl] [SOURCES f.cpp ...] [EXCLUDE regex ...]): one GoogleTest
# executable of every .cpp in the calling folder and below (or of the SOURCES given), leaving out
# the files that match an EXCLUDE regex, registered with CTest test by test.
function(refit_test name)
    cmake_parse_arguments(T "" "" "DEPS;LABELS;SOURCES;EXCLUDE" ${ARGN})
    if(T_SOURCES)
        list(TRANSFORM T_SOURCES PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/ OUTPUT_VARIABLE srcs)
    else()
        file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    endif()
    foreach(ex IN LISTS T_EXCLUDE)
        list(FILTER srcs EXCLUDE REGEX "${ex}")
    endforeach()
    if(NOT srcs)
        return()
    endif()
    add_executable(${name} ${srcs})
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/app ${PROJECT_SOURCE_DIR}/tests)
    target_link_libraries(${name} PRIVATE ${T_DEPS} refit_testsupport GTest::gtest_main GTest::gmock refit_warnings)
    target_compile_definitions(${name} PRIVATE REFIT_ASSETS_DIR="${REFIT_ASSETS_DIR}"
        REFIT_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
    set(label ${name})
    if(T_LABELS)
        set(label ${T_LABELS})
    endif()
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST
        WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
        PROPERTIES ENVIRONMENT "REFIT_ASSETS_DIR=${REFIT_ASSETS_DIR}" LABELS ${label})
endfunction()

# Adds every direct subfolder of the calling folder that has a CMakeLists.txt.
function(refit_add_subfolders)
    file(GLOB children LIST_DIRECTORIES true ${CMAKE_CURRENT_SOURCE_DIR}/*)
    foreach(child IN LISTS children)
        if(IS_DIRECTORY ${child} AND EXISTS ${child}/CMakeLists.txt)
            add_subdirectory(${child})
        endif()
    endforeach()
endfunction()

# Like refit_add_subfolders, leaving out the named folders.
function(refit_add_subfolders_except)
    file(GLOB children LIST_DIRECTORIES true ${CMAKE_CURRENT_SOURCE_DIR}/*)
    foreach(child IN LISTS children)
        get_filename_component(leaf ${child} NAME)
        if(leaf IN_LIST ARGN)
            continue()
        endif()
        if(IS_DIRECTORY ${child} AND EXISTS ${child}/CMakeLists.txt)
            add_subdirectory(${child})
        endif()
    endforeach()
endfunction()

# A module of the exhibit that refit_all links and registers.
macro(refit_exhibit_module name)
    refit_module(${name} ${ARGN})
    set_property(GLOBAL APPEND PROPERTY REFIT_EXHIBIT_MODULES ${name})
endmacro()
