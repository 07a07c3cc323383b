# Runs one test program with a fresh, empty settings folder, a runtime folder of its own (where
# the single-instance server lives) and no display.
# Socket paths are short, so the runtime folder goes under /tmp rather than the build tree.
string(MD5 build_id "${CONFIG_DIR}")
string(SUBSTRING "${build_id}" 0 8 build_id)
set(RUNTIME_DIR "/tmp/quarn-test-${build_id}")
file(REMOVE_RECURSE "${CONFIG_DIR}" "${CONFIG_DIR}-data" "${RUNTIME_DIR}")
file(MAKE_DIRECTORY "${CONFIG_DIR}" "${CONFIG_DIR}-data" "${RUNTIME_DIR}")
execute_process(COMMAND chmod 700 "${RUNTIME_DIR}")
set(ENV{XDG_CONFIG_HOME} "${CONFIG_DIR}")
set(ENV{XDG_RUNTIME_DIR} "${RUNTIME_DIR}")
# Crash backups live in the per-user data folder; each test program gets one of its own.
set(ENV{XDG_DATA_HOME} "${CONFIG_DIR}-data")
set(ENV{QT_QPA_PLATFORM} "offscreen")
execute_process(COMMAND "${TEST_PROGRAM}" RESULT_VARIABLE result)
file(REMOVE_RECURSE "${RUNTIME_DIR}")
if(NOT result EQUAL 0)
    message(FATAL_ERROR "${TEST_PROGRAM} failed: ${result}")
endif()
