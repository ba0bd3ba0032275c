# bash completion for trimscribe-cli                      -*- shell-script -*-
#
# The commands, their options and the files each one takes are read from the
# tool's own help at every completion, so whatever the installed tool knows
# is offered without a list kept here. From the help:
#   "Commands:" then "  NAME  description"   the commands;
#   "Options for every command:" rows        options every command takes;
#   "Usage: trimscribe-cli NAME SYNOPSIS"    in NAME --help, with the lines
#                                            indented under it, a command's
#                                            options and file operands:
#   "--opt ARG" / "[--opt ARG]"      an option with a value, "[--flag]" one
#                                    without; any other word is a file operand;
#   "OUT.MCM", "OUT.png|OUT.svg"     files with those extensions (any case);
#   "FILE", "IMAGE", "REF"           any file, as is every file operand; an
#                                    option value such as "R", "HZ",
#                                    "X,Y=HZ,DB" or "WxH" gets no completion.

# Prints the tool's usage as lines of tab-separated fields:
#   command NAME
#   option  NAME-OR-* OPTION PLACEHOLDER   (placeholder empty for a flag)
#   operand NAME PLACEHOLDER
_trimscribe_cli_table() {
  local help command
  help=$("$1" --help 2>/dev/null) || return
  {
    printf '%s\n' "$help"
    for command in $(awk '/^Commands:$/ { in_list = 1; next }
                          in_list && /^$/ { exit }
                          in_list && /^  [a-z]/ { print $1 }' <<<"$help"); do
      "$1" "$command" --help 2>/dev/null
    done
  } | awk '
    function emit_synopsis(name, text,    n, i, tokens, token, next_token) {
      gsub(/\.\.\./, "", text)
      n = split(text, tokens, /[ \t]+/)
      for (i = 1; i <= n; i++) {
        token = tokens[i]
        if (token == "") continue
        if (token ~ /^\[?-/) {
          if (token ~ /\]$/) {  # [--flag]
            gsub(/[][]/, "", token)
            print "option\t" name "\t" token "\t"
            continue
          }
          gsub(/[][,]/, "", token)
          next_token = (i < n) ? tokens[i + 1] : ""
          if (next_token !~ /^\[?-/ && next_token !~ /^\[/)
            gsub(/[][]/, "", next_token)
          else
            next_token = ""
          if (next_token != "") {
            print "option\t" name "\t" token "\t" next_token
            i++
          } else {
            print "option\t" name "\t" token "\t"
          }
        } else {
          gsub(/[][]/, "", token)
          if (token != "") print "operand\t" name "\t" token
        }
      }
    }
    /^Usage: trimscribe-cli [a-z]/ {
      command = $3
      synopsis = $0
      sub(/^Usage: trimscribe-cli [a-z0-9-]+/, "", synopsis)
      emit_synopsis(command, synopsis)
      usage = 1
      next
    }
    usage && /^ / { emit_synopsis(command, $0); next }
    { usage = 0 }
    /^[A-Za-z][A-Za-z ]*:$/ { section = tolower($0); next }
    section == "commands:" && /^  [a-z]/ { print "command\t" $1; next }
    section == "options for every command:" && /^  -/ {
      line = substr($0, 3)
      sub(/   .*/, "", line)
      n = split(line, parts, /, /)
      for (p = 1; p <= n; p++) {
        if (split(parts[p], words, / /) >= 1 && words[1] ~ /^--?[A-Za-z][a-z0-9-]*$/)
          print "option\t*\t" words[1] "\t" words[2]
      }
    }
  '
}

# Completes files for a placeholder of the usage: by its extensions, any file,
# or nothing for a value. An operand ("operand" as the second argument) is
# always a file.
_trimscribe_cli_complete_placeholder() {
  local placeholder=$1 kind=${2-} extensions=
  if [[ $placeholder == *.* ]]; then
    local alternative
    local -a alternatives
    IFS='|' read -r -a alternatives <<<"$placeholder"
    for alternative in "${alternatives[@]}"; do
      [[ $alternative == *.* ]] || continue
      extensions+="${extensions:+|}${alternative##*.}"
    done
    extensions=${extensions,,}
    _filedir "$extensions"
  elif [[ $kind == operand || $placeholder =~ ^[A-Z]{3,}$ ]]; then
    _filedir
  fi
}

_trimscribe_cli() {
  local cur prev words cword split
  _init_completion -s || return

  local program=${words[0]}
  [[ $program == "~/"* ]] && program=$HOME/${program#"~/"}
  local table
  table=$(_trimscribe_cli_table "$program")
  [[ -n $table ]] || return

  local -A takes_value=()
  local kind name option placeholder
  while IFS=$'\t' read -r kind name option placeholder; do
    [[ $name == "*" ]] && name=:
    [[ $kind == option && -n $placeholder ]] && takes_value[$name $option]=$placeholder
  done <<<"$table"

  # The command is the first word that is neither an option nor its value;
  # the operands after it are counted to know which one is being typed.
  local command= operands=0 after_dashes= i word
  for ((i = 1; i < cword; i++)); do
    word=${words[i]}
    if [[ -z $after_dashes && $word == -- ]]; then
      after_dashes=1
    elif [[ -z $after_dashes && $word == -* ]]; then
      [[ $word == *=* ]] && continue
      if [[ -n ${takes_value[: $word]+set} || -n ${takes_value[$command $word]+set} ]]; then
        ((i++))
      fi
    elif [[ -z $command ]]; then
      command=$word
    else
      ((operands++))
    fi
  done

  # The value of an option.
  if [[ -z $after_dashes && $prev == -* ]]; then
    placeholder=${takes_value[$command $prev]-${takes_value[: $prev]-}}
    if [[ -n $placeholder ]]; then
      _trimscribe_cli_complete_placeholder "$placeholder"
      return
    fi
  fi
  [[ $split == true ]] && return

  # The options of the command (or, before it, those of every command).
  local options
  options=$(awk -F'\t' -v c="$command" '$1 == "option" && ($2 == c || $2 == "*") { print $3 }' \
    <<<"$table" | sort -u)

  if [[ -z $command ]]; then
    if [[ $cur == -* ]]; then
      COMPREPLY=($(compgen -W "$options" -- "$cur"))
    else
      COMPREPLY=($(compgen -W "$(awk -F'\t' '$1 == "command" { print $2 }' <<<"$table")" -- "$cur"))
    fi
    return
  fi

  if [[ -z $after_dashes && $cur == -* ]]; then
    COMPREPLY=($(compgen -W "$options" -- "$cur"))
    return
  fi

  placeholder=$(awk -F'\t' -v c="$command" -v n=$((operands + 1)) \
    '$1 == "operand" && $2 == c && ++seen == n { print $3; exit }' <<<"$table")
  if [[ -n $placeholder ]]; then
    _trimscribe_cli_complete_placeholder "$placeholder" operand
  elif [[ -z $after_dashes ]]; then
    COMPREPLY=($(compgen -W "$options" -- "$cur"))
  fi
} &&
  complete -F _trimscribe_cli trimscribe-cli

# ex: filetype=sh
