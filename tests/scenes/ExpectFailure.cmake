# Runs COMMAND (a ;-list), which must exit non-zero (CODE, when given) and print MESSAGE (plain
# text) on stderr.  cmake -DCOMMAND="a;b" -DMESSAGE="..." [-DCODE=2] -P ExpectFailure.cmake
execute_process(COMMAND ${COMMAND} RESULT_VARIABLE rc ERROR_VARIABLE err OUTPUT_QUIET)
if(rc EQUAL 0)
    message(FATAL_ERROR "exited 0; expected a failure saying: ${MESSAGE}")
endif()
if(DEFINED CODE AND NOT rc EQUAL CODE)
    message(FATAL_ERROR "exited ${rc}, expected ${CODE}; stderr: ${err}")
endif()
string(FIND "${err}" "${MESSAGE}" at)
if(at EQUAL -1)
    message(FATAL_ERROR "stderr does not say: ${MESSAGE}\nit says: ${err}")
endif()
