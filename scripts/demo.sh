#!/usr/bin/env bash
# The main job: builds the library and cfghost for Linux, then runs a short cfghost session on
# real settings files in a fresh folder, build/demo, and prints the files it leaves there.
set -euo pipefail
cd "$(dirname "$0")/.."

cmake --preset linux
cmake --build --preset linux --target cfghost ConfigFilePlugin

# The service keeps its files beside the host's executable: a fresh folder with copies of the
# host and the library starts from nothing.
demo=build/demo
rm -rf "$demo"
mkdir -p "$demo"
cp build/linux/bin/cfghost build/linux/bin/libConfigFilePlugin.so "$demo/"

run() {
  echo "\$ cfghost $*"
  "$demo/cfghost" "$@"
}

run path --system
run path --user
run set Net Port 8080
run set Net Host "files & <markup> über alles"
run set --system Display Theme dark
run get Net Host
run list
run list Net
run show --system
echo
run del Net Port
run list Net

# A missing setting exits 1; its log line (level 3) shows with --verbose.
if run --verbose get Net Port; then
  echo "demo: a removed setting could still be read" >&2
  exit 1
fi

for file in "$demo/SysSetting.xml" "$demo/userdata/UserSetting.xml"; do
  echo
  echo "---- $file"
  cat "$file"
  echo
done

# An administrator's session: a settings file elsewhere, dump and load, the exit codes. It is
# the README's, and this checks that it still prints what the README shows.
echo
echo "==== the README's administrator's session"
bash tests/cfghost/ReadmeSession.sh README.md build/linux/bin/cfghost build/linux/bin/libConfigFilePlugin.so
