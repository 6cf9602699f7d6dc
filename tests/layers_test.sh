# Every module includes only from its own layer and the layers below it, as
# docs/architecture.md lists them; a new edge fails here before review. The
# folders are the layers: `#include "display/page.h"` comes from display.
#   bash layers_test.sh SOURCE_DIR

set -u
ROOT=$(cd "${1:?usage: bash layers_test.sh SOURCE_DIR}" && pwd)

# What each folder may include from, besides itself. The output, search,
# menus and launcher modules stand side by side: none includes another.
declare -A BELOW=(
  [document]=""
  [platform]=""
  [screen]="platform document"
  [viewer]="screen platform document"
  [display]="viewer screen platform document"
  [menus]="display viewer screen platform document"
  [search]="display viewer screen platform document"
  [output]="display viewer screen platform document"
  [launcher]="display viewer screen platform document"
  [app]="output search menus launcher display viewer screen platform document"
  [tools/bind]="document platform"
)

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# Whether `layer` may be included from `file` of folder `folder`.
allowed() {
  local folder=$1 file=$2 layer=$3 path=$4
  [ "$layer" = "$folder" ] && return 0
  case " ${BELOW[$folder]} " in
    *" $layer "*) return 0 ;;
  esac
  # The terminal files show each byte as its glyph, and TERM without its
  # controls, through the code page module of the document layer.
  [ "$folder" = platform ] && [ "$layer" = document ] &&
    [[ $file == */platform/terminal/*_terminal.cc ||
       $file == */platform/terminal/terminal_session.cc ]] && return 0
  # So does the web platform, which also loads the book its page carries.
  [ "$folder" = platform ] && [ "$layer" = document ] &&
    [[ $file == */platform/web/* ]] && return 0
  # The one reader of little-endian numbers is a header of std alone; the
  # platform reads terminfo's numbers with it.
  [ "$folder" = platform ] && [ "$path" = document/little_endian.h ] &&
    return 0
  # Tests and their fixtures use the shared test support.
  [ "$layer" = tests ] && [[ $file == *_test.cc || $file == *_fixture.h ]] &&
    return 0
  return 1
}

for dir in "$ROOT"/src/*/; do
  folder=$(basename "$dir")
  [ -n "${BELOW[$folder]+set}" ] || fail "src/$folder has no place among the layers"
done

checked=0
for folder in "${!BELOW[@]}"; do
  base="$ROOT/src/$folder"
  [ "$folder" = tools/bind ] && base="$ROOT/tools/bind"
  while IFS= read -r -d '' file; do
    checked=$((checked + 1))
    while IFS= read -r path; do
      layer=${path%%/*}
      [ "$layer" = tools ] && layer=tools/bind
      allowed "$folder" "$file" "$layer" "$path" ||
        fail "${file#"$ROOT"/} includes $path"
    done < <(sed -n 's/^#include "\([^"]*\)".*/\1/p' "$file")
  done < <(find "$base" -name '*.h' -print0 -o -name '*.cc' -print0)
done

# The document layer stands on std and zlib alone, so that the binder, the
# web edition and any platform take it as it is: the files it reads come
# from the platform as FileBytes. Besides the C++ library's own headers
# (no .h, no folder) it may include zlib and the compiler's intrinsics; its
# tests also GoogleTest.
system_header_allowed() {
  local file=$1 header=$2
  [[ $header != */* && $header != *.* ]] && return 0
  case $header in
    zlib.h | cpuid.h | immintrin.h | arm_acle.h) return 0 ;;
    gtest/* | gmock/*)
      [[ $file == *_test.cc || $file == *_fixture.h ]] && return 0 ;;
  esac
  return 1
}

while IFS= read -r -d '' file; do
  while IFS= read -r header; do
    system_header_allowed "$file" "$header" ||
      fail "${file#"$ROOT"/} includes <$header>: the document layer is std and zlib only"
  done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*<\([^>]*\)>.*/\1/p' "$file")
done < <(find "$ROOT/src/document" -name '*.h' -print0 -o -name '*.cc' -print0)

[ "$checked" -gt 0 ] || fail "no source files under $ROOT"
[ "$failures" -eq 0 ] || exit 1
echo "layers: $checked files include only from below"
