# Looking up what the tests and benchmarks need, so that a plain configure builds what it can and
# says what it left out, while tools/test.sh can insist on everything.
include(FeatureSummary)

# tapspire_find_tools(<result var> <feature> <description> [PROGRAMS <name>...]
#                     [PYTHON_MODULES <module>...] [CONDITIONS <var>:<what it stands for>...])
# Looks up each program once (as TAPSPIRE_<NAME>_PROGRAM) and each module in
# TAPSPIRE_E2E_PYTHON, and sets <result var> to whether all were found and every condition
# holds. The feature and what it lacks appear in the feature summary; when
# TAPSPIRE_REQUIRE_TEST_TOOLS is on, a missing one stops the configure at its end.
function(tapspire_find_tools result feature description)
  cmake_parse_arguments(PARSE_ARGV 3 arg "" "" "PROGRAMS;PYTHON_MODULES;CONDITIONS")
  set(missing "")
  foreach(program IN LISTS arg_PROGRAMS)
    get_filename_component(base "${program}" NAME)
    string(TOUPPER "${base}" var)
    string(MAKE_C_IDENTIFIER "TAPSPIRE_${var}_PROGRAM" var)
    find_program(${var} NAMES "${base}" PATHS /usr/libexec /usr/sbin /sbin)
    if(NOT ${var})
      list(APPEND missing "${base}")
    endif()
  endforeach()
  foreach(module IN LISTS arg_PYTHON_MODULES)
    string(MAKE_C_IDENTIFIER "TAPSPIRE_PYTHON_HAS_${module}" var)
    if(NOT DEFINED CACHE{${var}})
      set(found OFF)
      if(EXISTS "${TAPSPIRE_E2E_PYTHON}")
        execute_process(COMMAND "${TAPSPIRE_E2E_PYTHON}" -c "import ${module}"
          RESULT_VARIABLE status OUTPUT_QUIET ERROR_QUIET)
        if(status EQUAL 0)
          set(found ON)
        endif()
      endif()
      if(found)
        set(${var} ON CACHE INTERNAL "")
      endif()
    endif()
    if(NOT ${var})
      list(APPEND missing "python3 module ${module}")
    endif()
  endforeach()
  foreach(condition IN LISTS arg_CONDITIONS)
    string(REPLACE ":" ";" condition "${condition}")
    list(GET condition 0 var)
    list(GET condition -1 what)
    if(NOT ${var})
      list(APPEND missing "${what}")
    endif()
  endforeach()

  if(missing)
    list(JOIN missing ", " missing_text)
    set(description "${description} (missing: ${missing_text})")
    set_property(GLOBAL APPEND PROPERTY TAPSPIRE_MISSING_TOOLS "${feature}: ${missing_text}")
    set(complete OFF)
  else()
    set(complete ON)
  endif()
  add_feature_info("${feature}" complete "${description}")
  set(${result} ${complete} PARENT_SCOPE)
endfunction()

# tapspire_finish_tool_check(): call once, after every lookup.
function(tapspire_finish_tool_check)
  feature_summary(WHAT PACKAGES_FOUND PACKAGES_NOT_FOUND ENABLED_FEATURES DISABLED_FEATURES
    FATAL_ON_MISSING_REQUIRED_PACKAGES)
  get_property(missing GLOBAL PROPERTY TAPSPIRE_MISSING_TOOLS)
  if(missing AND TAPSPIRE_REQUIRE_TEST_TOOLS)
    list(JOIN missing "\n  " missing_text)
    message(FATAL_ERROR "TAPSPIRE_REQUIRE_TEST_TOOLS is on, but these tests lack tools "
      "(bash tools/setup.sh test installs them):\n  ${missing_text}")
  endif()
endfunction()
