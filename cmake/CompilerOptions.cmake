# How every target of the project is compiled and linked.
option(TZELKO2_WARNINGS_AS_ERRORS "Treat compiler warnings as errors" OFF)
set(TZELKO2_SANITIZERS "" CACHE STRING "What to pass to -fsanitize; every report is fatal")

set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
set(CMAKE_CXX_VISIBILITY_PRESET hidden)
set(CMAKE_VISIBILITY_INLINES_HIDDEN ON)

# Windows finds a DLL beside the program, so programs and the library share one folder.
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bin)
set(CMAKE_LIBRARY_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bin)

if(TZELKO2_SANITIZERS)
  add_compile_options(-O1 -g1 -fno-omit-frame-pointer -fsanitize=${TZELKO2_SANITIZERS} -fno-sanitize-recover=all)
  add_compile_definitions(_GLIBCXX_ASSERTIONS)
  add_link_options(-fsanitize=${TZELKO2_SANITIZERS})
endif()

if(WIN32)
  add_compile_definitions(UNICODE NOMINMAX WIN32_LEAN_AND_MEAN)
  add_link_options(-static)
endif()

# Linked by the project's own targets, so that code built from elsewhere is not held to its warnings.
add_library(tzelko2_options INTERFACE)
target_include_directories(tzelko2_options INTERFACE ${PROJECT_SOURCE_DIR})
target_compile_options(tzelko2_options INTERFACE
  "$<$<COMPILE_LANGUAGE:C,CXX>:-Wall;-Wextra;-Wpedantic;-Wshadow;-Wconversion;-Wno-sign-conversion;-Wvla>"
  "$<$<COMPILE_LANGUAGE:CXX>:-Wold-style-cast;-Woverloaded-virtual;-Wno-missing-field-initializers>"
  "$<$<AND:$<COMPILE_LANGUAGE:C,CXX>,$<BOOL:${TZELKO2_WARNINGS_AS_ERRORS}>>:-Werror>")

# The road of one word crosses all five layers, so the native library is optimised as a whole. Its objects also hold
# ordinary code, which the tests link without waiting for that.
if(CMAKE_BUILD_TYPE STREQUAL Release AND CMAKE_CXX_COMPILER_ID STREQUAL GNU AND NOT WIN32)
  set(TZELKO2_WHOLE_PROGRAM -flto=auto -ffat-lto-objects --param=inline-unit-growth=200)
  add_link_options($<$<STREQUAL:$<TARGET_PROPERTY:TYPE>,EXECUTABLE>:-fno-lto>)
endif()

# GCC 12 reports overlapping copies in plain std::string concatenation (GCC bug 105329).
target_compile_options(tzelko2_options INTERFACE $<$<COMPILE_LANG_AND_ID:CXX,GNU>:-Wno-restrict>)
