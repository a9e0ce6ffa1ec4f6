# Shared by the tool tests: a scratch folder that is removed at exit, and check().
# Sourced by each test after it has set qeltool; leaves failed=0 until a check fails.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
failed=0
check() {  # description, expected, actual
  if [ "$2" != "$3" ]; then
    printf 'FAIL: %s\n--- expected\n%s\n--- got\n%s\n' "$1" "$2" "$3"
    failed=1
  fi
}
