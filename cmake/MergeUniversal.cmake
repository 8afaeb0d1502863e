# Merges installations of one build for several architectures into one
# installation: each Mach-O file becomes a universal file of all its
# architectures, and every other file, the same in each, is copied.
#   cmake -DLIPO=llvm-lipo -DOUTPUT=dir "-DINPUTS=dir;dir..." -P MergeUniversal.cmake
list(GET INPUTS 0 first)
file(GLOB_RECURSE files RELATIVE ${first} LIST_DIRECTORIES false ${first}/*)
foreach(input IN LISTS INPUTS)
  file(GLOB_RECURSE other RELATIVE ${input} LIST_DIRECTORIES false ${input}/*)
  if(NOT other STREQUAL files)
    message(FATAL_ERROR "${input} holds other files than ${first}")
  endif()
endforeach()

file(REMOVE_RECURSE ${OUTPUT})
foreach(file IN LISTS files)
  cmake_path(GET file PARENT_PATH directory)
  file(COPY ${first}/${file} DESTINATION ${OUTPUT}/${directory} USE_SOURCE_PERMISSIONS)
  file(READ ${first}/${file} magic LIMIT 4 HEX)
  if(magic STREQUAL "cffaedfe")  # a 64-bit Mach-O file, little-endian
    list(TRANSFORM INPUTS APPEND /${file} OUTPUT_VARIABLE slices)
    execute_process(COMMAND ${LIPO} ${slices} -create -output ${OUTPUT}/${file}
      COMMAND_ERROR_IS_FATAL ANY)
  else()
    foreach(input IN LISTS INPUTS)
      execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${first}/${file} ${input}/${file}
        RESULT_VARIABLE differs)
      if(differs)
        message(FATAL_ERROR "${file} differs between ${first} and ${input}")
      endif()
    endforeach()
  endif()
endforeach()
