# Every library here comes from Debian packages installed by scripts/install-deps.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(fmt REQUIRED)
find_package(nlohmann_json 3 REQUIRED)
pkg_check_modules(ICU REQUIRED IMPORTED_TARGET icu-uc icu-i18n)

if(TAMSEL_BUILD_TESTS)
    find_package(GTest REQUIRED)
endif()
if(TAMSEL_BUILD_BENCHMARKS)
    find_package(benchmark REQUIRED)
endif()
