# An executable of ours with C++'s runtime in it (see the top CMakeLists).
function(pcmaint_static_runtime target)
  if(NOT PCMAINT_SANITIZE)
    target_link_options(${target} PRIVATE -static-libstdc++ -static-libgcc)
  endif()
endfunction()

# A program folder: every source but main.cpp as <name>_core (what the
# tests and the DOS build take), and the Linux executable over it.
function(pcmaint_program name conlib_target)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  list(FILTER sources EXCLUDE REGEX "/main\\.cpp$")
  add_library(${name}_core STATIC ${sources})
  target_link_libraries(${name}_core PUBLIC ${conlib_target})
  add_executable(${name} main.cpp)
  target_link_libraries(${name} PRIVATE ${name}_core pcmaint_host)
  pcmaint_static_runtime(${name})
endfunction()
