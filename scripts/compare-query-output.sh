#!/usr/bin/env bash
# Asks two indexes of the same documents the same queries, each through its own `orvik-search`
# (an older program on the index it wrote, this one on the same index migrated or made anew), and
# shows where the hits differ: path, page, snippet, order. The documents' folder may differ (its
# prefix is cut from the paths). Exit 0 when every query answers alike.
# Usage: scripts/compare-query-output.sh OLD_BIN OLD_DB OLD_FOLDER NEW_BIN NEW_DB NEW_FOLDER [QUERY...]
set -euo pipefail
(($# >= 6)) || { sed -n '2,7p' "$0"; exit 2; }
old_bin=$1 old_db=$2 old_folder=$3 new_bin=$4 new_db=$5 new_folder=$6
shift 6
queries=("$@")
((${#queries[@]})) || queries=(table font package documentation option '"font size"' colour manual beamer section
  'page layout' math '"of the"' '"in the"' '"for example"' '"the following"' '"this is a"' '"see also"' 'config*'
  'doc* -font' '"the package" OR "this package"' 'install*' 'lat*' '"the following options"' 'UTF-8' x11)
answers() {  # BIN DB FOLDER
  for q in "${queries[@]}"; do
    echo "### $q"
    "$1" query --db "$2" --limit 50 "$q" | sed "s#^$3/##" || echo "exit $?"
  done
}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
answers "$old_bin" "$old_db" "$old_folder" >"$work/old"
answers "$new_bin" "$new_db" "$new_folder" >"$work/new"
if diff "$work/old" "$work/new"; then
  echo "${#queries[@]} queries, $(grep -vc '^###' "$work/old") hits: the same"
else
  exit 1
fi
