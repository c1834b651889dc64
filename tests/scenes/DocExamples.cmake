# Plays every example script of docs/runner.md: a ```json block under a line
# "<!-- example: TARGET [--render] -->" runs as `refit play TARGET [--render] --script BLOCK` and
# must exit 0. CAPTURE_DIR in a block stands for a scratch folder.
# cmake -DREFIT=path/to/refit -DDOC=docs/runner.md -DWORK=dir -P DocExamples.cmake
file(READ ${DOC} text)
string(REGEX MATCHALL "<!-- example: [^\n]* -->\n```json\n[^`]*```" examples "${text}")
list(LENGTH examples count)
if(count EQUAL 0)
    message(FATAL_ERROR "${DOC}: no examples found")
endif()
file(MAKE_DIRECTORY ${WORK})
set(n 0)
foreach(example IN LISTS examples)
    math(EXPR n "${n} + 1")
    string(REGEX MATCH "<!-- example: ([^\n]*) -->" _ "${example}")
    set(label "${CMAKE_MATCH_1}")
    separate_arguments(args UNIX_COMMAND "${label}")
    string(REGEX REPLACE "^<!--[^\n]*\n```json\n" "" script "${example}")
    string(REGEX REPLACE "```$" "" script "${script}")
    string(REPLACE "CAPTURE_DIR" "${WORK}" script "${script}")
    file(WRITE ${WORK}/example${n}.json "${script}")
    execute_process(COMMAND ${REFIT} play ${args} --script ${WORK}/example${n}.json
        RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(NOT rc EQUAL 0)
        message(FATAL_ERROR "example ${n} (${label}) failed (${rc}):\n${script}\n${err}")
    endif()
endforeach()
message(STATUS "${count} examples played")
