# Runs one test program with a fresh, empty settings folder and no display.
file(REMOVE_RECURSE "${CONFIG_DIR}")
file(MAKE_DIRECTORY "${CONFIG_DIR}")
set(ENV{XDG_CONFIG_HOME} "${CONFIG_DIR}")
set(ENV{QT_QPA_PLATFORM} "offscreen")
execute_process(COMMAND "${TEST_PROGRAM}" RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "${TEST_PROGRAM} failed: ${result}")
endif()
