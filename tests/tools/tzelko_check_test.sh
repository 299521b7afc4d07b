#!/usr/bin/env bash
# usage: tzelko_check_test.sh HOST
# Runs the console host with the sample lexicon, and compares its status and all that it prints.
set -uo pipefail
host=$(realpath "$1")
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
cd "$folder" || exit
failures=0

# usage: expect WHAT STATUS PATTERN [ARG...]
# The host runs in a session of its own, which has no terminal.
expect() {
  local what=$1 status=$2 pattern=$3 output actual
  output=$(setsid --wait "$host" "${@:4}" 2>&1)
  actual=$?
  [[ $actual == "$status" && $output == $pattern ]] && return
  printf 'FAILED: %s\nexpected %s: %s\ngot %s: %s\n' "$what" "$status" "$pattern" "$actual" "${output:0:1000}"
  failures=$((failures + 1))
}

repeat() { awk -v count="$1" -v text="$2" 'BEGIN { while (count--) printf "%s", text }'; }

etxaa='unknown word "etxaa": etxea'
echo 'Gure etxea handia da.' >good.txt
echo 'Gure etxaa handia da.' >bad.txt

expect 'correct text' 0 '' good.txt
expect 'empty input' 0 '' - </dev/null
expect 'a finding' 1 "bad.txt:1:6: $etxaa" bad.txt good.txt
expect 'columns count characters' 1 "-:1:1: unknown word \"😀\"*-:1:11: $etxaa" - <<<'😀 Oñatin «etxaa»'
expect 'byte-order mark, CR LF, no last line end' 1 "-:1:1: $etxaa"$'\n'"-:3:2: $etxaa" - \
  < <(printf '\xEF\xBB\xBFetxaa\r\n\r\n\tetxaa')
expect 'invalid UTF-8 and a null' 1 "-:1:1: unknown word \"e���x��\"*-:1:12: $etxaa" - \
  < <(printf 'e\xED\xA0\x80x\xC0\xAF da\0etxaa')

for gap in ' ' $'\t' ','; do
  expect "a long line with \"$gap\" between its words" 1 "-:1:60001: $etxaa"$'\n'"-:1:120007: $etxaa" - \
    < <(for _ in 1 2; do repeat 10000 "etxea$gap" && printf 'etxaa%s' "$gap"; done)
done
expect 'a word that is too long' 1 "-:1:1: unknown word \"$(repeat 300 a)\""$'\n'"-:1:302: $etxaa" - \
  <<<"$(repeat 300 a) etxaa"
expect 'a long web address' 0 '' - <<<"https://example.org/$(repeat 30 abc/)"

printf 'zizare|{mota:3}\r\n' >hitzañ.dic
expect 'a dictionary' 0 '' --dictionary hitzañ.dic - <<<'zizarea'
expect 'adding without a terminal' 2 '*: new.dic: cannot add "ñandu": there is no terminal*' \
  --dictionary new.dic --add ñandu

expect 'the files after a missing one are checked' 2 "*: none.txt: No such file*bad.txt:1:6: $etxaa" none.txt bad.txt
expect 'a folder' 2 '*: .: Is a directory' .
expect 'a missing lexicon' 2 '*: none.lex: cannot load the lexicon*' --lexicon none.lex good.txt
expect 'a text for a lexicon' 2 '*: bad.txt: cannot load the lexicon*' --lexicon bad.txt good.txt
expect 'a missing dictionary' 2 '*: none.dic: cannot open the dictionary' --dictionary none.dic good.txt

expect 'help' 0 'usage: *' --help
expect 'no arguments' 2 '*: no file to check*'
expect 'an unknown option' 2 '*: unknown option --fast*' --fast good.txt
expect 'no value' 2 '*: --lexicon needs a value*' good.txt --lexicon
expect 'nowhere to add' 2 '*: --add needs --dictionary*' --add zizare

[ $failures -eq 0 ]
