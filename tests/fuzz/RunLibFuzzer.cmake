# Configures and builds the libFuzzer program with clang, then runs it for SECONDS over a scratch
# copy of the corpus (what it learns stays in the build folder, the kept corpus is not touched).
execute_process(COMMAND ${CMAKE_COMMAND} -S ${SOURCE} -B ${BUILD} -G ${GENERATOR}
                        -DCMAKE_CXX_COMPILER=${CLANGXX} -DCMAKE_BUILD_TYPE=
                RESULT_VARIABLE rc)
if(rc)
  message(FATAL_ERROR "configuring the libFuzzer program failed")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD} --parallel 2 RESULT_VARIABLE rc)
if(rc)
  message(FATAL_ERROR "building the libFuzzer program failed")
endif()
file(REMOVE_RECURSE ${BUILD}/corpus)
file(COPY ${CORPUS}/ DESTINATION ${BUILD}/corpus)
execute_process(COMMAND ${BUILD}/script_libfuzzer ${BUILD}/corpus -max_total_time=${SECONDS} -timeout=1
                        -rss_limit_mb=2048 -max_len=16384 -print_final_stats=1
                WORKING_DIRECTORY ${BUILD} RESULT_VARIABLE rc)
if(rc)
  message(FATAL_ERROR "the libFuzzer run found a failure (status ${rc})")
endif()
