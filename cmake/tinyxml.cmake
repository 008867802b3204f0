# TinyXML 2.6.2 (the original TinyXML, which accepts unquoted attribute values).
# With TINYXML_SOURCE_DIR set it is built here from source as a static library;
# otherwise an installed package providing the target tinyxml::tinyxml is used.
set(TINYXML_SOURCE_DIR "" CACHE PATH "Folder holding tinyxml.cpp (Debian's patched 2.6.2 source)")
if(TINYXML_SOURCE_DIR)
  add_library(tinyxml STATIC
    ${TINYXML_SOURCE_DIR}/tinyxml.cpp
    ${TINYXML_SOURCE_DIR}/tinyxmlparser.cpp
    ${TINYXML_SOURCE_DIR}/tinyxmlerror.cpp
    ${TINYXML_SOURCE_DIR}/tinystr.cpp)
  target_include_directories(tinyxml SYSTEM PUBLIC ${TINYXML_SOURCE_DIR})
  # Debian builds TinyXML with its std::string interface; every user must agree on it.
  target_compile_definitions(tinyxml PUBLIC TIXML_USE_STL)
  target_compile_options(tinyxml PRIVATE -w)
  add_library(tinyxml::tinyxml ALIAS tinyxml)
else()
  find_package(tinyxml CONFIG REQUIRED)
endif()
