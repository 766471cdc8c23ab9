# Runs TOOL with ARGUMENTS and passes when it exits non-zero with a message and leaves no OUTPUT.
file(REMOVE "${OUTPUT}")
execute_process(COMMAND "${TOOL}" ${ARGUMENTS}
    RESULT_VARIABLE result
    ERROR_VARIABLE message)
if(result EQUAL 0)
    message(FATAL_ERROR "scale_icon accepted ${ARGUMENTS}")
endif()
if(message STREQUAL "")
    message(FATAL_ERROR "scale_icon failed (${result}) without saying why")
endif()
if(EXISTS "${OUTPUT}")
    message(FATAL_ERROR "scale_icon failed but left ${OUTPUT} behind")
endif()
message(STATUS "refused as expected: ${message}")
