# bash completion of cfghost: commands, options, file names where a path goes, and the module
# and item names of the settings file that the command line names, read with "cfghost list"
# (which creates no file and leaves a file that does not load alone).

_cfghost_names() {
  # The names that "cfghost list [MODULE]" prints for the document of the command line so far;
  # item lines lose their "=VALUE".
  local -a args=()
  local i=1
  while ((i < COMP_CWORD)); do
    case ${COMP_WORDS[i]} in
      --file | --plugin) args+=("${COMP_WORDS[i]}" "${COMP_WORDS[i + 1]}"); ((i++)) ;;
      --file=* | --plugin=* | --system | --user) args+=("${COMP_WORDS[i]}") ;;
    esac
    ((i++))
  done
  local name
  while IFS= read -r -d '' name; do
    printf '%s\n' "${name%%=*}"
  done < <("${COMP_WORDS[0]}" "${args[@]}" list -z "$@" 2>/dev/null)
}

_cfghost() {
  local cur=${COMP_WORDS[COMP_CWORD]}
  local prev=${COMP_WORDS[COMP_CWORD - 1]}
  local commands="get set del list dump load show path init help"
  local options="--file --system --user --format=json --format=lines -z --null --xml --replace
    --force --default --plugin --log --verbose --help -h --version --"
  COMPREPLY=()
  case $prev in
    --file | --plugin | --log)
      mapfile -t COMPREPLY < <(compgen -f -- "$cur")
      return ;;
    --format)
      mapfile -t COMPREPLY < <(compgen -W "json lines" -- "$cur")
      return ;;
    --default) return ;;
  esac
  if [[ $cur == -* ]]; then
    mapfile -t COMPREPLY < <(compgen -W "$options" -- "$cur")
    return
  fi
  # The command and its operands: the words that are no options or option values.
  local -a words=()
  local i=1
  while ((i < COMP_CWORD)); do
    case ${COMP_WORDS[i]} in
      --file | --plugin | --log | --format | --default) ((i++)) ;;
      -*) ;;
      *) words+=("${COMP_WORDS[i]}") ;;
    esac
    ((i++))
  done
  local -a candidates=()
  case ${#words[@]}:${words[0]} in
    0:*) mapfile -t candidates < <(compgen -W "$commands" -- "$cur") ;;
    1:help) mapfile -t candidates < <(compgen -W "$commands" -- "$cur") ;;
    1:get | 1:set | 1:del | 1:list) mapfile -t candidates < <(_cfghost_names) ;;
    2:get | 2:set | 2:del) mapfile -t candidates < <(_cfghost_names "${words[1]}") ;;
    1:init | 1:load) mapfile -t candidates < <(compgen -f -- "$cur") ;;
  esac
  local candidate
  for candidate in "${candidates[@]}"; do
    [[ $candidate == "$cur"* ]] && COMPREPLY+=("$candidate")
  done
}

complete -F _cfghost cfghost
