# Runs a probe command and compares its exit status with STATUS (0 when not given) and
# its standard output, with the repository path replaced by "<repo>", with a golden file.
#   cmake -DPROBE=... -DREPO=... -DGOLDEN=... [-DSTATUS=1] -DARGS="a;b;c" -P probe_golden.cmake
if(NOT DEFINED STATUS)
  set(STATUS 0)
endif()
execute_process(COMMAND ${PROBE} ${ARGS} WORKING_DIRECTORY ${REPO} OUTPUT_VARIABLE out RESULT_VARIABLE rc)
string(REPLACE "${REPO}" "<repo>" out "${out}")
file(READ ${GOLDEN} expected)
if(NOT out STREQUAL expected)
  message(FATAL_ERROR "output differs from ${GOLDEN} (exit ${rc}):\n${out}")
endif()
if(NOT rc STREQUAL STATUS)
  message(FATAL_ERROR "exit status ${rc}, expected ${STATUS}")
endif()
