# cmake -DENGINE_OUTPUTS=<program> -DSOURCE=<project folder> -DWORK=<folder> -P check_stopped_funnel.cmake
# A page whose render stops (its content decodes past the engine's bound) makes engine_outputs
# --funnel exit non-zero, though it prints what it read: the render hashes count such a page as
# failed, not as a whole page whose text changed.
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
execute_process(
  COMMAND /usr/bin/python3 -c
    "import sys; sys.path.insert(0, sys.argv[1]); import make_hostile; open(sys.argv[2], 'wb').write(make_hostile.content_bomb(80 << 20))"
    "${SOURCE}/tests/pdf_corpus" "${WORK}/bomb.pdf"
  RESULT_VARIABLE made ERROR_VARIABLE why)
if(NOT made EQUAL 0)
  message(FATAL_ERROR "the stopped page was not made: ${why}")
endif()
execute_process(COMMAND "${ENGINE_OUTPUTS}" --page 1 --funnel "${WORK}/bomb.pdf"
                RESULT_VARIABLE code OUTPUT_QUIET ERROR_VARIABLE err)
if(code EQUAL 0)
  message(FATAL_ERROR "engine_outputs --funnel passed a stopped page as whole: ${err}")
endif()
if(NOT err MATCHES "page 1: ")
  message(FATAL_ERROR "engine_outputs --funnel did not say why page 1 stopped: ${err}")
endif()
