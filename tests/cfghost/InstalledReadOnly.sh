#!/usr/bin/env bash
# An installed cfghost whose own folder may not be written: --file works, and says nothing of
# the library's files beside the executable unless --verbose.
# Usage: InstalledReadOnly.sh PREFIX (an installed tree, whose libexec/cfghost is changed back)
set -euo pipefail
prefix=$1
own=$prefix/libexec/cfghost
[ -L "$prefix/bin/cfghost" ] || { echo "bin/cfghost is no link" >&2; exit 1; }
rm -rf "$own/userdata" "$own/SysSetting.xml"
work=$(mktemp -d)
chmod 777 "$work"
chmod a-w "$own"
trap 'chmod u+w "$own"; rm -rf "$work"' EXIT
as=()
[ "$(id -u)" = 0 ] && as=(setpriv --reuid=65534 --regid=65534 --clear-groups)
"${as[@]}" "$prefix/bin/cfghost" --file "$work/s.xml" set Net.Port 80 >"$work/out" 2>&1
"${as[@]}" "$prefix/bin/cfghost" --file "$work/s.xml" get Net.Port >>"$work/out" 2>&1
verbose=$("${as[@]}" "$prefix/bin/cfghost" --verbose --file "$work/s.xml" get Net.Port 2>&1)
if [ "$(cat "$work/out")" != 80 ] || [ -e "$own/SysSetting.xml" ] ||
  [[ $verbose != *"Create file failed!"* ]]; then
  echo "InstalledReadOnly.sh: got: $(cat "$work/out") / verbose: $verbose" >&2
  exit 1
fi
