#!/usr/bin/env bash
# Runs the administrator's session of the README and compares what it prints with what the
# README shows. The session is the console block after the line "<!-- cfghost session -->":
# lines beginning with "$ " are commands, the lines after one are what it prints, with the
# folder it runs in written as $PWD.
# Usage: ReadmeSession.sh README CFGHOST PLUGIN; prints the session as it ran, and exits 1
# when it differs from the README.
set -euo pipefail
readme=$1 cfghost=$2 plugin=$3

expected=$(awk '/^<!-- cfghost session -->$/ { found = 1; next }
  found && /^```/ { if (inside) exit; inside = 1; next }
  inside { print }' "$readme")
if [ -z "$expected" ]; then
  echo "ReadmeSession.sh: $readme has no cfghost session" >&2
  exit 1
fi

# cfghost and the plug-in in a fresh folder on PATH, the session in another.
work=$(mktemp -d)
trap 'chmod -R u+w "$work"; rm -rf "$work"' EXIT
mkdir "$work/bin" "$work/session"
cp "$cfghost" "$work/bin/cfghost"
cp "$plugin" "$work/bin/$(basename "$plugin")"

script=$work/session.sh
while IFS= read -r line; do
  if [[ $line == '$ '* ]]; then
    printf 'printf "%%s\\n" %q\n{ %s\n} 2>&1\n' "$line" "${line#\$ }"
  fi
done <<<"$expected" >"$script"

actual=$(cd "$work/session" && PATH="$work/bin:$PATH" bash "$script" | sed "s|$work/session|\$PWD|g")
printf '%s\n' "$actual"
if [ "$actual" != "$expected" ]; then
  echo "ReadmeSession.sh: the session differs from $readme:" >&2
  diff <(printf '%s\n' "$expected") <(printf '%s\n' "$actual") >&2 || true
  exit 1
fi
