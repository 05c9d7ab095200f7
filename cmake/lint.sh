#!/usr/bin/env bash
# Static checks: clang-format, clang-tidy and cppcheck over the project's sources.
#
#   cmake/lint.sh BUILD_DIR [trees|format|tidy|cppcheck]...
#
# BUILD_DIR is a configured build tree (cmake --preset linux gives out/linux). `trees` configures,
# inside it, the trees whose compile databases say what clang-tidy and cppcheck analyse and how:
# lint-host, a Linux build with every optional part on, and lint-mingw, the MinGW-w64 cross build,
# which is what the Windows sources are analysed in. With no step named, all four run. Every
# finding is a failure; the exit status is 0 only if every step is clean.
set -uo pipefail

source_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

if [[ $# -lt 1 ]]; then
    echo "usage: $0 BUILD_DIR [trees|format|tidy|cppcheck]..." >&2
    exit 2
fi
build_dir=$(cd "$1" 2>/dev/null && pwd) || {
    echo "lint: no build tree at $1; configure one first (cmake --preset linux)" >&2
    exit 2
}
shift
steps=("$@")
[[ ${#steps[@]} -gt 0 ]] || steps=(trees format tidy cppcheck)
jobs=$(nproc 2>/dev/null || echo 2)

mingw_toolchain=$source_dir/cmake/x86_64-w64-mingw32.cmake
mingw_target=x86_64-w64-mingw32
trees=(host)
[[ -f $mingw_toolchain ]] && trees+=(mingw)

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

# The sources under version control (and new ones not yet added): the project's C++ files.
project_sources() {
    if git -C "$source_dir" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
        git -C "$source_dir" ls-files -z --cached --others --exclude-standard -- '*.cpp' '*.hpp' |
            sed -z "s|^|$source_dir/|"
    else
        find "$source_dir" -path "$build_dir" -prune -o -path "$source_dir/out" -prune -o \
            -type f \( -name '*.cpp' -o -name '*.hpp' \) -print0
    fi
}

database() {  # tree
    echo "$build_dir/lint-$1/compile_commands.json"
}

# The project's own translation units in a compile database.
compiled_sources() {  # database
    python3 - "$1" "$source_dir" "$build_dir" <<'EOF'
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

# The project's translation units that no tree compiles (a file only a test compiles, say).
uncompiled_sources() {
    local tree
    comm -z -23 <(project_sources | grep -z '\.cpp$' | sort -z) \
        <(for tree in "${trees[@]}"; do compiled_sources "$(database "$tree")"; done | sort -z -u)
}

check_databases() {
    local tree
    for tree in "${trees[@]}"; do
        [[ -f $(database "$tree") ]] || {
            echo "lint: no $(database "$tree"); run: $0 $build_dir trees" >&2
            return 1
        }
    done
}

step_trees() {
    local build_type tree
    build_type=$(sed -n 's/^CMAKE_BUILD_TYPE:[A-Z]*=//p' "$build_dir/CMakeCache.txt" 2>/dev/null)
    for tree in "${trees[@]}"; do
        local options=(-S "$source_dir" -B "$build_dir/lint-$tree" --no-warn-unused-cli
            -DCMAKE_BUILD_TYPE="${build_type:-Release}" -DCMAKE_EXPORT_COMPILE_COMMANDS=ON
            -DWORD_RELAY_TESTS=ON -DWORD_RELAY_LINT=OFF -DWORD_RELAY_VALGRIND=OFF)
        if [[ $tree == host ]]; then
            options+=(-DWORD_RELAY_BENCH=ON)
        else
            options+=(--toolchain "$mingw_toolchain")
        fi
        cmake "${options[@]}" >"$build_dir/lint-$tree.log" 2>&1 || {
            cat "$build_dir/lint-$tree.log"
            echo "lint: configuring the $tree tree failed" >&2
            return 1
        }
    done
}

step_format() {
    local clang_format
    find_tool clang-format 14 clang_format clang-format-14 || return 1
    project_sources | xargs -0 -r "$clang_format" --dry-run --Werror --style=file || {
        echo "lint: to fix the layout: $clang_format -i FILE..."
        return 1
    }
}

# The MinGW compiler's own headers (its libstdc++ and the Windows API), for clang to use instead
# of the host's; its compiler-specific headers are left to clang's own.
mingw_include_arguments() {
    local compiler
    compiler=$(python3 -c 'import json, shlex, sys
entry = json.load(open(sys.argv[1]))[0]
print(entry["arguments"][0] if "arguments" in entry else shlex.split(entry["command"])[0])' \
        "$(database mingw)")
    echo "--extra-arg-before=--target=$mingw_target"
    echo "--extra-arg=-nostdlibinc"
    "$compiler" -x c++ -E -v - </dev/null 2>&1 |
        sed -n '/^#include <...> search starts here:$/,/^End of search list\.$/p' |
        sed -n 's/^ //p' | grep -Ev '/lib/gcc/[^/]+/[^/]+/include(-fixed)?$' |
        while read -r directory; do
            echo "--extra-arg=-isystem$(realpath "$directory")"
        done
}

step_tidy() {
    local clang_tidy tree status=0
    find_tool clang-tidy 14 clang_tidy clang-tidy-14 || return 1
    check_databases || return 1
    local mingw_arguments=""
    [[ " ${trees[*]} " == *" mingw "* ]] && mingw_arguments=$(mingw_include_arguments)
    export clang_tidy build_dir mingw_arguments
    # One file a process, the trees' files in one pool; a file's findings are printed together,
    # and only if there are any.
    local run_tidy='
        tree=$1 file=$2
        if [[ $tree == none ]]; then
            # The only flags such a file needs are the language and the include directory.
            arguments=("$file" -- -std=c++20 -I"$3")
        else
            arguments=(-p "$build_dir/lint-$tree" "$file")
            [[ $tree == mingw ]] && mapfile -t -O 3 arguments <<<"$mingw_arguments"
        fi
        if ! out=$("$clang_tidy" --quiet "${arguments[@]}" 2>&1); then
            printf "%s\n" "$out" | grep -v "^[0-9]* warnings\? generated\.$"
            exit 1
        fi'
    {
        for tree in "${trees[@]}"; do
            compiled_sources "$(database "$tree")" | while IFS= read -r -d '' file; do
                printf '%s\0%s\0%s\0' "$tree" "$file" "$source_dir"
            done
        done
        uncompiled_sources | while IFS= read -r -d '' file; do
            echo "lint: tidy: ${file#"$source_dir"/}, which no tree compiles, on its own" >&2
            printf '%s\0%s\0%s\0' none "$file" "$source_dir"
        done
    } | xargs -0 -r -n 3 -P "$jobs" bash -c "$run_tidy" clang-tidy || status=1
    return $status
}

# cppcheck 2.10 stops with an internal error (cppcheckError) at a comparison with a duration
# literal, as in d >= 200ms, and analyses nothing more of that file: name the duration instead.
step_cppcheck() {
    local cppcheck tree status=0 uncompiled
    find_tool cppcheck 2.10 cppcheck cppcheck || return 1
    check_databases || return 1
    local common=(--enable=warning,style,performance,portability --library=googletest
        --inline-suppr --suppressions-list="$source_dir/cmake/cppcheck-suppressions.txt"
        --error-exitcode=1 --quiet -j "$jobs" --file-filter="$source_dir/*" -i"$build_dir"
        --template='{file}:{line}:{column}: {severity}: {message} [{id}]\n{code}')
    for tree in "${trees[@]}"; do
        local platform=(--library=posix --platform=unix64)
        # cppcheck knows no compiler's own macros: those that the sources test are given.
        [[ $tree == mingw ]] && platform=(--library=windows --platform=win64 -D_WIN32 -D_WIN64)
        echo "lint: cppcheck: the $tree tree"
        "$cppcheck" --project="$(database "$tree")" "${platform[@]}" "${common[@]}" || status=1
    done
    mapfile -d '' uncompiled < <(uncompiled_sources)
    if [[ ${#uncompiled[@]} -gt 0 ]]; then
        echo "lint: cppcheck: ${uncompiled[*]#"$source_dir"/}, which no tree compiles"
        "$cppcheck" --std=c++20 -I"$source_dir" --library=posix --platform=unix64 "${common[@]}" \
            "${uncompiled[@]}" || status=1
    fi
    return $status
}

failed=()
for step in "${steps[@]}"; do
    case $step in
    trees | format | tidy | cppcheck) ;;
    *)
        echo "lint: unknown step '$step' (trees, format, tidy, cppcheck)" >&2
        exit 2
        ;;
    esac
    echo "lint: $step"
    if ! "step_$step" 2>&1; then
        failed+=("$step")
    fi
done

if [[ ${#failed[@]} -gt 0 ]]; then
    echo "lint: FAILED: ${failed[*]}" >&2
    exit 1
fi
echo "lint: clean: ${steps[*]}"
