# The checker for administrators: an update folder checked before any workstation runs it. A
# library over the updater's own core, so that it reads the files and applies the rules as the
# run does, and reads the logs with the report tool's reader; a console program: zarncheck on
# the host, ZarnCheck.exe on Windows.
file(GLOB ZARN_CHECK_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/check/*.cpp)
add_library(zarnchecklib STATIC ${ZARN_CHECK_SOURCES})
target_link_libraries(zarnchecklib PUBLIC zarncore zarnreportlib)
target_compile_definitions(zarnchecklib PRIVATE ZARN_VERSION="${PROJECT_VERSION}")
zarn_warnings(zarnchecklib)

if(WIN32)
  add_executable(zarncheck tools/zarncheck_main.cpp tools/win32/ZarnCheck.rc)
  target_include_directories(zarncheck PRIVATE tools/win32)
  set_target_properties(zarncheck PROPERTIES OUTPUT_NAME ZarnCheck)
else()
  add_executable(zarncheck tools/zarncheck_main.cpp)
endif()
target_link_libraries(zarncheck PRIVATE zarnchecklib)
zarn_warnings(zarncheck)

# The checker's suites test its library and run the built checker and updater.
foreach(suite check_tests e2e_check_tests)
  if(TARGET ${suite})
    target_link_libraries(${suite} PRIVATE zarnchecklib)
    add_dependencies(${suite} zarncheck zarnupdate)
  endif()
endforeach()
