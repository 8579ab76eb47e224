# Configures and builds the libFuzzer programs with clang, then runs PROGRAM (script_libfuzzer when
# not given) for SECONDS over a scratch copy of the corpus (what it learns stays in the build
# folder, the kept corpus is not touched), with the dictionary DICT when one is given.
if(NOT PROGRAM)
  set(PROGRAM script_libfuzzer)
endif()
set(_dict_option)
if(DICT)
  set(_dict_option -dict=${DICT})
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -S ${SOURCE} -B ${BUILD} -G ${GENERATOR}
                        -DCMAKE_CXX_COMPILER=${CLANGXX} -DCMAKE_BUILD_TYPE=
                RESULT_VARIABLE rc)
if(rc)
  message(FATAL_ERROR "configuring the libFuzzer program failed")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD} --parallel 2 --target ${PROGRAM} RESULT_VARIABLE rc)
if(rc)
  message(FATAL_ERROR "building the libFuzzer program failed")
endif()
file(REMOVE_RECURSE ${BUILD}/corpus_${PROGRAM})
file(COPY ${CORPUS}/ DESTINATION ${BUILD}/corpus_${PROGRAM})
execute_process(COMMAND ${BUILD}/${PROGRAM} ${BUILD}/corpus_${PROGRAM} -max_total_time=${SECONDS} -timeout=1
                        -rss_limit_mb=2048 -max_len=16384 -print_final_stats=1 ${_dict_option}
                WORKING_DIRECTORY ${BUILD} RESULT_VARIABLE rc)
if(rc)
  message(FATAL_ERROR "the libFuzzer run found a failure (status ${rc})")
endif()
