# Shared by the scan benchmarks that set our scan beside a peer's on a generated tree: the work
# folder, the account's home inside it, the Library folders the Uninstall scan lists, the best of
# five warm runs of the peer, and the check that both sides found the same paths.

# A work folder of the benchmark's own, removed on exit, and the root of its tree inside it.
make_work() {
  work=$(mktemp -d "/tmp/$1-XXXXXX")
  trap 'rm -rf "$work"' EXIT
  root="$work/root"
}

# The account's home folder inside the tree's root, where the scan looks.
root_home() {
  local h
  h="$root$(python3 -c 'import os,pwd; print(pwd.getpwuid(os.getuid()).pw_dir)')"
  echo "${h%/}"
}

# The twelve Library folders the Uninstall scan lists, of the tree's root and of the home given:
# sets the array `folders`.
uninstall_folders() {
  local home=$1
  folders=("$root/Library/Preferences" "$root/Library/LaunchAgents" "$root/Library/LaunchDaemons"
    "$root/Library/PrivilegedHelperTools" "$root/Library/StartupItems" "$home/Library/Preferences"
    "$home/Library/LaunchAgents" "$home/Library/Saved Application State" "$home/Library/Containers"
    "$home/Library/WebKit" "$home/Library/Application Support" "$root/Users/Shared")
}

# Warms the cache, then runs a command five times with its output into a file: best_ns holds the
# fastest run's nanoseconds.
best_of_five() {
  local out=$1 start t
  shift
  "$@" >/dev/null
  best_ns=0
  for _ in 1 2 3 4 5; do
    start=$(date +%s%N)
    "$@" >"$out"
    t=$(( $(date +%s%N) - start ))
    if [ "$best_ns" -eq 0 ] || [ "$t" -lt "$best_ns" ]; then best_ns=$t; fi
  done
}

# Sorts two lists of paths beside themselves (FILE.sorted): true when they hold the same lines.
same_sorted() {
  LC_ALL=C sort "$1" >"$1.sorted"
  LC_ALL=C sort "$2" >"$2.sorted"
  cmp -s "$1.sorted" "$2.sorted"
}
