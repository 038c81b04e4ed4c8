# Runs SQ on SCRIPT from the script's folder; fails unless it exits with status 0 and its
# standard output is EXPECTED byte for byte.
cmake_path(GET SCRIPT PARENT_PATH dir)
cmake_path(GET SCRIPT FILENAME name)
execute_process(COMMAND ${SQ} ${name} WORKING_DIRECTORY ${dir} INPUT_FILE /dev/null
                OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE status)
file(READ ${EXPECTED} want)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${name} exited with ${status}\n${err}")
endif()
if(NOT out STREQUAL want)
  message(FATAL_ERROR "${name} printed:\n${out}\ninstead of:\n${want}")
endif()
