#!/usr/bin/env bash
# Static checks: clang-format, clang-tidy and cppcheck over the project's sources.
#
#   cmake/lint.sh BUILD_DIR [format|tidy|cppcheck]...
#
# BUILD_DIR is a configured build tree (cmake --preset linux gives out/linux); its
# compile_commands.json says what clang-tidy and cppcheck analyse and how. With no check named,
# all three run. Every finding is a failure; the exit status is 0 only if every check is clean.
set -uo pipefail

source_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

if [[ $# -lt 1 ]]; then
    echo "usage: $0 BUILD_DIR [format|tidy|cppcheck]..." >&2
    exit 2
fi
build_dir=$(cd "$1" 2>/dev/null && pwd) || {
    echo "lint: no build tree at $1; configure one first (cmake --preset linux)" >&2
    exit 2
}
shift
checks=("$@")
[[ ${#checks[@]} -gt 0 ]] || checks=(format tidy cppcheck)
jobs=$(nproc 2>/dev/null || echo 2)

# The tools' findings change between versions, so the versions are pinned.
find_tool() {  # name, version, variable to set, Debian package
    local candidate path version
    for candidate in "$1-${2%%.*}" "$1"; do
        path=$(command -v "$candidate") || continue
        version=$("$path" --version | grep -oE '[0-9]+\.[0-9]+(\.[0-9]+)?' | head -n 1)
        if [[ $version == "$2" || $version == "$2".* ]]; then
            printf -v "$3" '%s' "$path"
            return 0
        fi
    done
    echo "lint: $1 $2 is needed and was not found (Debian: apt-get install $4)" >&2
    return 1
}

# The sources under version control: every C++ file of the project, headers included.
project_sources() {
    if git -C "$source_dir" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
        git -C "$source_dir" ls-files -z --cached --others --exclude-standard -- '*.cpp' '*.hpp' |
            sed -z "s|^|$source_dir/|"
    else
        find "$source_dir" -path "$build_dir" -prune -o -path "$source_dir/out" -prune -o \
            -type f \( -name '*.cpp' -o -name '*.hpp' \) -print0
    fi
}

# The translation units of the compile database that are the project's own.
compiled_sources() {
    python3 - "$build_dir/compile_commands.json" "$source_dir" "$build_dir" <<'EOF'
import json, os, sys
database, source, build = sys.argv[1:]
seen = set()
for entry in json.load(open(database)):
    path = os.path.normpath(os.path.join(entry["directory"], entry["file"]))
    if path.startswith(source + os.sep) and not path.startswith(build + os.sep) and path not in seen:
        seen.add(path)
        sys.stdout.write(path + "\0")
EOF
}

check_format() {
    local clang_format
    find_tool clang-format 14 clang_format clang-format-14 || return 1
    project_sources | xargs -0 -r "$clang_format" --dry-run --Werror --style=file || {
        echo "lint: to fix the layout: $clang_format -i FILE..."
        return 1
    }
}

check_tidy() {
    local clang_tidy
    find_tool clang-tidy 14 clang_tidy clang-tidy-14 || return 1
    [[ -f $build_dir/compile_commands.json ]] || {
        echo "lint: $build_dir has no compile_commands.json" >&2
        return 1
    }
    # One file a process; a file's findings are printed together, and only if there are any.
    export clang_tidy build_dir
    compiled_sources | xargs -0 -r -n 1 -P "$jobs" bash -c '
        if ! out=$("$clang_tidy" -p "$build_dir" --quiet "$1" 2>&1); then
            printf "%s\n" "$out" | grep -v "^[0-9]* warnings\? generated\.$"
            exit 1
        fi' clang-tidy
}

# cppcheck 2.10 stops with an internal error (cppcheckError) at a comparison with a duration
# literal, as in d >= 200ms, and analyses nothing more of that file: name the duration instead.
check_cppcheck() {
    local cppcheck
    find_tool cppcheck 2.10 cppcheck cppcheck || return 1
    "$cppcheck" --project="$build_dir/compile_commands.json" -i"$build_dir" \
        --enable=warning,style,performance,portability --library=posix --library=googletest \
        --inline-suppr --suppressions-list="$source_dir/cmake/cppcheck-suppressions.txt" \
        --error-exitcode=1 --quiet -j "$jobs" \
        --template='{file}:{line}:{column}: {severity}: {message} [{id}]\n{code}'
}

failed=()
for check in "${checks[@]}"; do
    case $check in
    format | tidy | cppcheck) ;;
    *)
        echo "lint: unknown check '$check' (format, tidy, cppcheck)" >&2
        exit 2
        ;;
    esac
    echo "lint: $check"
    if ! "check_$check" 2>&1; then
        failed+=("$check")
    fi
done

if [[ ${#failed[@]} -gt 0 ]]; then
    echo "lint: FAILED: ${failed[*]}" >&2
    exit 1
fi
echo "lint: clean: ${checks[*]}"
