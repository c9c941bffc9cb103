# Helpers shared by every folder's CMakeLists.txt.

# Adds every immediate subfolder of the current folder that has a CMakeLists.txt.
function(quendrel_add_subfolders)
  file(GLOB _children LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT _children)
  foreach(_child IN LISTS _children)
    if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${_child} AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${_child}/CMakeLists.txt)
      add_subdirectory(${_child})
    endif()
  endforeach()
endfunction()

# quendrel_add_test(NAME tst_x SOURCES a.cpp LIBS lib... [DATABASE])
# A DATABASE test is registered twice: once on SQLite and once on PostgreSQL.
# The PostgreSQL run finds its server through QUENDREL_PG_HOST / QUENDREL_PG_PORT
# (set by ./test); without them the test skips its PostgreSQL cases.
function(quendrel_add_test)
  cmake_parse_arguments(T "DATABASE" "NAME" "SOURCES;LIBS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE Qt6::Test ${T_LIBS})
  set_target_properties(${T_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  set(_env "QT_QPA_PLATFORM=offscreen" "QUENDREL_SOURCE_DIR=${CMAKE_SOURCE_DIR}")
  if(T_DATABASE)
    add_test(NAME ${T_NAME}_sqlite COMMAND ${T_NAME})
    set_tests_properties(${T_NAME}_sqlite PROPERTIES ENVIRONMENT "${_env};QUENDREL_TEST_DB=sqlite" LABELS "sqlite")
    add_test(NAME ${T_NAME}_pg COMMAND ${T_NAME})
    set_tests_properties(${T_NAME}_pg PROPERTIES ENVIRONMENT "${_env};QUENDREL_TEST_DB=pg" LABELS "pg")
  else()
    add_test(NAME ${T_NAME} COMMAND ${T_NAME})
    set_tests_properties(${T_NAME} PROPERTIES ENVIRONMENT "${_env}")
  endif()
endfunction()
