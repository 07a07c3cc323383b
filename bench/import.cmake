# The Import Data benchmark: bench/run-import builds and runs it. Never part of the tests.
add_executable(import_bench ${CMAKE_CURRENT_LIST_DIR}/import_bench.cpp)
target_link_libraries(import_bench PRIVATE quarngui)
