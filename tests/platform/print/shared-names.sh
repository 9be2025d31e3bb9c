#!/usr/bin/env bash
# Fails when the library exports a function or object name that Poppler's libraries export too:
# Poppler's calls to its own name would run the library's (a crash when a PDF is printed). Such a
# name is kept local in cmake/TarvelloSDK.map.
#   tests/platform/print/shared-names.sh LIBRARY
set -euo pipefail
library=${1:?usage: shared-names.sh LIBRARY}
poppler=$(ldd "$library" | awk '/libpoppler/ { print $3 }')
[ -n "$poppler" ] || { echo "$library does not load Poppler" >&2; exit 1; }
exported() { nm -D --defined-only "$@" | awk '{ print $3 }' | sort -u; }
# Names of the C++ library and the linker that every library carries alike.
shared=$(comm -12 <(exported "$library") <(exported $poppler) |
    grep -v -e '^_ZNSt' -e '^_ZSt' -e '^_ZTISt' -e '^_ZTSSt' -e '^_ZTVSt' -e '^_ZGVZNSt' \
        -e '^_ZZNSt' -e '^__bss_start$' -e '^_edata$' -e '^_end$' || true)
if [ -n "$shared" ]; then
    echo "Names exported by both $library and Poppler:" >&2
    c++filt <<<"$shared" >&2
    exit 1
fi
