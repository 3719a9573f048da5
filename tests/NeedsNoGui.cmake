# Fails the build when the program FILE needs Qt's Gui or Widgets library: tests of the core link the core
# alone, and the core must not pull the windows in.
execute_process(COMMAND readelf -d ${FILE} OUTPUT_VARIABLE needed RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "readelf could not read ${FILE}")
endif()
if(needed MATCHES "libQt6(Widgets|Gui)")
  message(FATAL_ERROR "${FILE} links Qt ${CMAKE_MATCH_1}, but it tests the core")
endif()
