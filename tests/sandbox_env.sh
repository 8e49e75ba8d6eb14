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
