# Sourced by the scripts that run Windows programs: a wine that asks for no add-ons and is quiet
# but for the loader's errors, so that a DLL that cannot be found names itself.
export WINEDEBUG=-all,err+module
export WINEDLLOVERRIDES="mscoree,mshtml="
export WINEPREFIX="${WINEPREFIX:-${HOME:-/tmp}/.wine-configfileplugin}"
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  wineboot --init >/dev/null 2>&1 || true
  wineserver --wait || true
fi
