# SPDX-License-Identifier: MIT
# What the shell tests that work in a throw-away directory share: how they
# skip and fail, and the directory itself. Sourced, not executed.

skip() {
    echo "SKIP: $*"
    exit 77
}

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# make_sandbox_dir NAME: sets SANDBOX to a fresh directory, removed when the
# test exits, however it ends.
make_sandbox_dir() {
    SANDBOX=$(mktemp -d "${TMPDIR:-/tmp}/veltris-$1.XXXXXX") || fail "mktemp failed"
    trap 'rm -rf "$SANDBOX"' EXIT
    trap 'exit 130' INT TERM
}

# For tests that go on after a failed check, so that one run reports them
# all: mismatch TEXT counts one in $failures.
failures=0
mismatch() {
    echo "MISMATCH: $*"
    failures=$((failures + 1))
}

# fresh_work_dir DIR [SUBDIR...]: prints DIR's absolute path after emptying it
# (made if missing, with the subfolders named).
fresh_work_dir() {
    local dir=$1
    shift
    rm -rf "$dir"
    mkdir -p "$dir"
    local sub
    for sub in "$@"; do mkdir -p "$dir/$sub"; done
    (cd "$dir" && pwd)
}
