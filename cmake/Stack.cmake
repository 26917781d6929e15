# Turns the folders of src/, tests/ and bench/ into targets. A new source file needs no line in CMake.
include(GoogleTest)

set(QL_GENERATED ${PROJECT_BINARY_DIR}/generated)
set(QL_MODULE_DIR ${PROJECT_BINARY_DIR}/tests/modules)

function(ql_sources result)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS ${ARGN})
    set(${result} ${found} PARENT_SCOPE)
endfunction()

function(ql_library name)
    if(ARGN)
        add_library(${name} STATIC ${ARGN})
    else()
        add_library(${name} STATIC ${QL_GENERATED}/Empty.cpp)
        file(CONFIGURE OUTPUT ${QL_GENERATED}/Empty.cpp CONTENT "// Nothing yet.\n")
    endif()
endfunction()

function(ql_test_code target)
    target_include_directories(${target} PUBLIC tests)
    target_compile_options(${target} PRIVATE -O0)
    target_compile_definitions(${target} PRIVATE QL_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
                               QL_MODULE_DIR="${QL_MODULE_DIR}" QL_PROGRAM_DIR="${PROJECT_BINARY_DIR}/bin")
endfunction()

# src/NAME becomes the library ql_NAME, tests/NAME/support the library ql_NAME_support, tests/NAME the
# program NAME_tests.
function(ql_folder name)
    cmake_parse_arguments(ARG "QT" "" "LIBRARIES" ${ARGN})

    ql_sources(sources src/${name}/*.cpp)
    if(ARG_QT)
        ql_sources(headers src/${name}/*.h)
    endif()
    ql_library(ql_${name} ${sources} ${headers})
    target_include_directories(ql_${name} PUBLIC src ${QL_GENERATED})
    target_link_libraries(ql_${name} PUBLIC ${QL_BELOW} ${ARG_LIBRARIES})
    # Without the explicit dependency, moc misses a header that the glob has only just found.
    set_target_properties(ql_${name} PROPERTIES AUTOMOC ${ARG_QT} AUTOGEN_TARGET_DEPENDS "${headers}")

    ql_sources(support tests/${name}/support/*.cpp)
    if(name STREQUAL "core")
        ql_sources(support tests/support/*.cpp tests/core/support/*.cpp)
    endif()
    ql_library(ql_${name}_support ${support})
    ql_test_code(ql_${name}_support)
    target_link_libraries(ql_${name}_support PUBLIC ql_${name} ${QL_SUPPORT_BELOW} GTest::gmock
                          $<$<BOOL:${ARG_QT}>:Qt6::Test>)

    ql_sources(tests tests/${name}/*.cpp)
    list(FILTER tests EXCLUDE REGEX "/tests/${name}/support/")
    if(tests)
        add_executable(${name}_tests ${tests})
        ql_test_code(${name}_tests)
        # The Qt folders take their main() from tests/controls/support.
        target_link_libraries(${name}_tests PRIVATE ql_${name}_support $<$<NOT:$<BOOL:${ARG_QT}>>:GTest::gtest_main>)
        set_target_properties(${name}_tests PROPERTIES RUNTIME_OUTPUT_DIRECTORY tests)
        gtest_discover_tests(${name}_tests TEST_PREFIX ${name}. DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                             NO_PRETTY_VALUES PROPERTIES TIMEOUT 180)
    endif()

    set(QL_BELOW ql_${name} PARENT_SCOPE)
    set(QL_SUPPORT_BELOW ql_${name}_support PARENT_SCOPE)
endfunction()

function(ql_programs)
    ql_sources(icons RELATIVE ${PROJECT_SOURCE_DIR} resources/icons/*.svg)
    if(icons)
        qt_add_resources(ql_controls icons PREFIX / BASE resources FILES ${icons})
    endif()
    ql_sources(pages RELATIVE ${PROJECT_SOURCE_DIR} resources/help/*.html)
    if(pages)
        qt_add_resources(ql_controls help PREFIX / BASE resources FILES ${pages})
    endif()

    ql_sources(mains src/programs/*.cpp)
    foreach(main IN LISTS mains)
        cmake_path(GET main STEM name)
        add_executable(${name} ${main})
        # The report program draws its charts with the statistics windows' code.
        set(stack ql_app)
        if(name STREQUAL "quenderlane")
            set(stack ql_shell)
        elseif(name STREQUAL "reporter")
            set(stack ql_stats)
        endif()
        target_link_libraries(${name} PRIVATE ${stack})
        set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY bin)
    endforeach()
    # The program finds its statistics loader and its report scheduler beside itself; so do the test programs, which
    # run the real ones.
    foreach(helper bin2db scheduler)
        add_custom_command(TARGET ${helper} POST_BUILD COMMAND ${CMAKE_COMMAND} -E make_directory tests
                           COMMAND ${CMAKE_COMMAND} -E create_symlink ../bin/${helper} tests/${helper})
    endforeach()
    if(NOT QL_SANITIZERS)
        # What one thread allocates the next one frees, and the C library's allocator makes them wait for each other.
        target_link_libraries(quenderlane PRIVATE PkgConfig::JEMALLOC)
    endif()
endfunction()

# resources/sql/NAME.sql becomes the text ql::resource::kNAME in the header "resources/sql/NAME.h".
function(ql_embed_sql)
    ql_sources(scripts resources/sql/*.sql)
    foreach(script IN LISTS scripts)
        cmake_path(GET script STEM name)
        file(READ ${script} text)
        set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${script})
        configure_file(cmake/Resource.h.in ${QL_GENERATED}/resources/sql/${name}.h @ONLY)
    endforeach()
    configure_file(cmake/Version.h.in ${QL_GENERATED}/Version.h @ONLY)
endfunction()

# Loadable test modules, micro benchmarks and fuzzers: one file each.
function(ql_extras)
    ql_sources(modules tests/modules/*.cpp)
    foreach(source IN LISTS modules)
        cmake_path(GET source STEM name)
        add_library(${name} MODULE ${source})
        target_include_directories(${name} PRIVATE src)
        set_target_properties(${name} PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${QL_MODULE_DIR})
        add_dependencies(ql_core_support ${name})
    endforeach()

    ql_sources(benches bench/micro/*.cpp)
    foreach(source IN LISTS benches)
        ql_tool(bench ${source})
    endforeach()

    if(QL_FUZZ)
        ql_sources(fuzzers tests/fuzz/*.cpp)
        foreach(source IN LISTS fuzzers)
            ql_tool(fuzz ${source} -fsanitize=fuzzer)
        endforeach()
    endif()
endfunction()

# Links the highest folder that the source includes, so that a tool builds no more than it needs.
function(ql_tool kind source)
    cmake_path(GET source STEM name)
    file(READ ${source} text)
    foreach(folder core driver store mail engines outbox actions rules capture protocols app)
        if(folder STREQUAL "core" OR text MATCHES "#include \"${folder}/")
            set(highest ${folder})
        endif()
    endforeach()
    add_executable(${kind}_${name} ${source})
    if(text MATCHES "#include \"views/log/")
        # These need no Qt, and the fuzzers are built without it.
        ql_sources(reader src/views/log/*.cpp src/views/NodeLabels.cpp)
        target_sources(${kind}_${name} PRIVATE ${reader})
    endif()
    target_link_libraries(${kind}_${name} PRIVATE ql_${highest}_support)
    target_compile_definitions(${kind}_${name} PRIVATE QL_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
    target_link_options(${kind}_${name} PRIVATE ${ARGN})
    set_target_properties(${kind}_${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${kind})
endfunction()

# tests/scenarios/test_NAME.py drives the built programs as their user would.
function(ql_scenarios)
    ql_sources(scripts tests/scenarios/test_*.py)
    foreach(script IN LISTS scripts)
        cmake_path(GET script STEM name)
        string(REPLACE test_ scenario. name ${name})
        add_test(NAME ${name} COMMAND python3 -B ${script})
        set_tests_properties(${name} PROPERTIES ENVIRONMENT QL_PROGRAM_DIR=${PROJECT_BINARY_DIR}/bin TIMEOUT 300
                             SKIP_RETURN_CODE 77)
    endforeach()
endfunction()
