# Runs one script test: "qeltool run SCRIPT" without a display; its standard output
# must equal SCRIPT with the extension .expected, and the engine must exit with 0.
get_filename_component(folder ${SCRIPT} DIRECTORY)
get_filename_component(name ${SCRIPT} NAME_WE)
# Every run starts from an empty settings store.
if(DEFINED ENV{RAZIVORIZ_REGISTRY_DIR})
  file(REMOVE_RECURSE $ENV{RAZIVORIZ_REGISTRY_DIR})
endif()
execute_process(COMMAND ${QELTOOL} run ${SCRIPT}
                OUTPUT_VARIABLE output ERROR_VARIABLE errors RESULT_VARIABLE status
                TIMEOUT 50)
file(READ ${folder}/${name}.expected expected)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "qeltool run ${name}: exit status ${status}\n${errors}")
endif()
if(NOT output STREQUAL expected)
  message(FATAL_ERROR "output of ${name} differs.\n--- expected\n${expected}--- got\n${output}--- stderr\n${errors}")
endif()
