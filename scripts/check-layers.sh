#!/usr/bin/env bash
# Checks that no source folder includes a folder above it.
#
# The layers are the folders of src/ in the order src/CMakeLists.txt adds
# them, lowest first. A file under src/<folder>/ may include headers of its
# own folder and of the folders listed before it; an include of a later
# folder, or of a folder src/CMakeLists.txt does not list, is reported with
# its file and line, and the script ends with 1. Includes are the quoted
# ones, written from src/ ("db/Query.h") or beside the file ("Local.h").
# It also checks that only windows reach the program's data module D.
#
#   scripts/check-layers.sh [SRC]     SRC: the src folder (default: ./src)
#
# The test suite runs it (ctest -R layers).
set -euo pipefail
src="${1:-$(dirname "$0")/../src}"
[ -f "$src/CMakeLists.txt" ] || { echo "check-layers: $src/CMakeLists.txt not found" >&2; exit 2; }

mapfile -t layers < <(sed -n 's/^[[:space:]]*add_subdirectory(\([A-Za-z0-9_]*\)).*/\1/p' "$src/CMakeLists.txt")
[ ${#layers[@]} -gt 0 ] || { echo "check-layers: no folders listed in $src/CMakeLists.txt" >&2; exit 2; }
declare -A rank
for i in "${!layers[@]}"; do rank[${layers[$i]}]=$i; done

status=0
for folder in "$src"/*/; do
  folder=$(basename "$folder")
  if [ -z "${rank[$folder]+set}" ]; then
    echo "src/$folder: not listed in src/CMakeLists.txt, so it has no place among the layers"
    status=1
    continue
  fi
  own=${rank[$folder]}
  # file:line:included path, for every quoted include with a folder in it.
  while IFS=: read -r file line included; do
    target=${included%%/*}
    where="src/${file#"$src"/}:$line"
    if [ -z "${rank[$target]+set}" ]; then
      # A path inside the file's own folder ("tools/X.h") is local.
      [ -e "$(dirname "$file")/$included" ] && continue
      echo "$where: includes \"$included\" of no layer folder"
      status=1
    elif [ "${rank[$target]}" -gt "$own" ]; then
      echo "$where: $folder includes \"$included\": $target is above $folder"
      status=1
    fi
  done < <(grep -rnE --include='*.h' --include='*.cpp' '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[^"]*/' "$src/$folder" \
             | sed -E 's/^([^:]*):([0-9]+):.*#[[:space:]]*include[[:space:]]*"([^"]*)".*/\1:\2:\3/')
done

# The program's data module D is for windows: core code is given the data
# module. Only sources of a windows library (GUI in its folder's
# CMakeLists.txt), or their headers, may include ProgramDataModule.h.
global="workspace/ProgramDataModule.h"
while IFS=: read -r file line; do
  relative=${file#"$src"/}
  folder=${relative%%/*}
  [ "$relative" = "workspace/ProgramDataModule.cpp" ] && continue
  name=$(basename "${relative%.*}")
  if ! awk '/orvo_library\([A-Za-z0-9_]+ GUI/ { gui = 1 } gui { print } gui && /\)/ { gui = 0 }' \
         "$src/$folder/CMakeLists.txt" | grep -qE "(^|[[:space:]/])$name\.cpp([[:space:]]|$)"; then
    echo "src/$relative:$line: core code includes \"$global\"; give it the data module instead"
    status=1
  fi
done < <(grep -rn --include='*.h' --include='*.cpp' "#[[:space:]]*include[[:space:]]*\"$global\"" "$src" | cut -d: -f1,2)

if [ $status -eq 0 ]; then
  echo "layers (lowest first): ${layers[*]}: no folder includes a folder above it; only windows use D"
fi
exit $status
