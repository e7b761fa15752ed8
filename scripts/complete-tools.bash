# Bash completion for devpath and bootsim, installed under each tool's name. Nothing of either
# command line is written here: the subcommands, the options and the values an option takes
# ({a,b,c} in the help) are read from the tool's own --help (and its subcommand's) each time,
# so the completion follows the program. Other words complete as file names.

# The help of the words given, or nothing.
_results_cache_help() {
  "$@" --help 2>/dev/null
}

# Subcommand names: alone at the margin under "Subcommands:", before the notes that follow two
# blank lines.
_results_cache_subcommands() {
  awk '/^Subcommands:$/ { inside = 1; next }
       inside && $0 == "" && blank { exit }
       { blank = ($0 == "") }
       inside && /^[a-z][a-z0-9_-]*$/ { print }'
}

# The names of the command's own options: the first word of each item under "Options:" (the
# subcommands' items further in are theirs), split at commas.
_results_cache_options() {
  awk '/^[A-Z][A-Za-z ]*:$/ { inside = ($0 == "Options:"); next }
       inside && /^  -/ { split($1, names, ","); for (n in names) print names[n] }'
}

# The values the option named $1 takes, when its item lists them as {a,b,c}.
_results_cache_values() {
  awk -v option="$1" '/^ +-/ {
         split($1, names, ",")
         for (n in names) if (names[n] == option && match($0, /\{[^}]*\}/)) {
           values = substr($0, RSTART + 1, RLENGTH - 2); gsub(",", " ", values); print values
         }
       }'
}

_results_cache_complete() {
  local program=${COMP_WORDS[0]} current=${COMP_WORDS[COMP_CWORD]}
  local previous=""
  if [ "$COMP_CWORD" -gt 0 ]; then
    previous=${COMP_WORDS[COMP_CWORD - 1]}
  fi
  local main_help subcommands subcommand="" word index
  main_help=$(_results_cache_help "$program") || return 0
  subcommands=$(_results_cache_subcommands <<<"$main_help")
  # The subcommand in force is the last one typed before the word being completed.
  for ((index = 1; index < COMP_CWORD; index++)); do
    word=${COMP_WORDS[index]}
    if grep -qxF -- "$word" <<<"$subcommands"; then
      subcommand=$word
    fi
  done
  local help=$main_help
  if [ -n "$subcommand" ]; then
    help=$(_results_cache_help "$program" "$subcommand") || return 0
  fi

  local values
  values=$(_results_cache_values "$previous" <<<"$help")
  if [ -n "$values" ]; then
    mapfile -t COMPREPLY < <(compgen -W "$values" -- "$current")
    return 0
  fi
  if [[ $current == -* ]]; then
    mapfile -t COMPREPLY < <(compgen -W "$(_results_cache_options <<<"$help")" -- "$current")
    return 0
  fi
  # Subcommand names where one may come (again, for a tool that takes a sequence), and files.
  local names=""
  if [ -z "$subcommand" ] || ! grep -q '^Positionals:$' <<<"$help"; then
    names=$subcommands
  fi
  mapfile -t COMPREPLY < <(compgen -W "$names" -- "$current"; compgen -f -- "$current")
  compopt -o filenames 2>/dev/null
  return 0
}

complete -F _results_cache_complete devpath bootsim
