# Lays out the program folder beside the executable: Reports/, Config.ini and a delivered
# Quendrel.db. Files the program or its operator may have changed are never overwritten.
# Variables: PROGRAM_DIR, SOURCE_DIR, MKDB
file(MAKE_DIRECTORY ${PROGRAM_DIR}/Reports)
file(GLOB _templates ${SOURCE_DIR}/reports/*)
foreach(_t IN LISTS _templates)
  get_filename_component(_n ${_t} NAME)
  if(NOT EXISTS ${PROGRAM_DIR}/Reports/${_n})
    file(COPY ${_t} DESTINATION ${PROGRAM_DIR}/Reports)
  endif()
endforeach()
if(NOT EXISTS ${PROGRAM_DIR}/Config.ini)
  file(COPY ${SOURCE_DIR}/src/app/Config.ini DESTINATION ${PROGRAM_DIR})
endif()
if(NOT EXISTS ${PROGRAM_DIR}/Quendrel.db)
  execute_process(COMMAND ${MKDB} ${PROGRAM_DIR}/Quendrel.db RESULT_VARIABLE _rc)
  if(NOT _rc EQUAL 0)
    message(FATAL_ERROR "could not create ${PROGRAM_DIR}/Quendrel.db")
  endif()
endif()
# The program's icon and a desktop entry that starts the program from this folder. Both are the
# build's own files, remade when they change.
configure_file(${SOURCE_DIR}/src/app/quendrel.png ${PROGRAM_DIR}/quendrel.png COPYONLY)
configure_file(${SOURCE_DIR}/src/app/quendrel.desktop.in ${PROGRAM_DIR}/quendrel.desktop @ONLY)
