# Runs a probe command and compares its standard output, with the repository path
# replaced by "<repo>", against a golden file.
#   cmake -DPROBE=... -DREPO=... -DGOLDEN=... -DARGS="a;b;c" -P probe_golden.cmake
execute_process(COMMAND ${PROBE} ${ARGS} WORKING_DIRECTORY ${REPO} OUTPUT_VARIABLE out RESULT_VARIABLE rc)
string(REPLACE "${REPO}" "<repo>" out "${out}")
file(READ ${GOLDEN} expected)
if(NOT out STREQUAL expected)
  message(FATAL_ERROR "output differs from ${GOLDEN} (exit ${rc}):\n${out}")
endif()
