#!/usr/bin/env bash
# What the shared index's row rules by root (scripts/shared-index-row-security.sql) cost a writer:
# search_bench corpus fills two databases of a throw-away PostgreSQL 15 server with the same made
# pages under the root "Akten", once as the tables' owner (whom the rules do not bind) and once as
# a writing role kept to "Akten"; both databases carry the rules. Prints each run's CPU per page
# (search_bench's own line: this process and the server's) and the wall time, each twice.
# Usage: scripts/measure-row-security.sh [--pages N] [--build DIR]   (N: 20000; DIR: build/release)
set -euo pipefail
cd "$(dirname "$0")/.."
# The server refuses to run as root: then all of it runs as nobody.
if [[ $EUID -eq 0 ]]; then exec runuser -u nobody -- "$PWD/scripts/measure-row-security.sh" "$@"; fi
pages=20000 build=build/release
while [[ $# -gt 0 ]]; do
  case $1 in
    --pages) pages=$2; shift 2 ;;
    --build) build=$2; shift 2 ;;
    *) echo "usage: $0 [--pages N] [--build DIR]" >&2; exit 2 ;;
  esac
done
bench=$build/bench/search_bench
[[ -x $bench ]] || { echo "missing $bench: cmake --build $build --target search_bench" >&2; exit 2; }
bin=/usr/lib/postgresql/15/bin
export PGOPTIONS="-c client_min_messages=warning"
work=$(mktemp -d)
trap '"$bin/pg_ctl" -D "$work/data" -m immediate -w stop >/dev/null 2>&1 || true; rm -rf "$work"' EXIT
"$bin/initdb" -D "$work/data" -A trust -U owner -N -E UTF8 --locale=C >"$work/log" 2>&1
mkdir "$work/socket"
"$bin/pg_ctl" -D "$work/data" -o "-c listen_addresses='' -k $work/socket -c fsync=off -c synchronous_commit=off" \
  -l "$work/server.log" -w start >>"$work/log"
sql() { "$bin/psql" -q -v ON_ERROR_STOP=1 -h "$work/socket" -U owner -d "$1" "${@:2}" >>"$work/log"; }
"$bin/psql" -q -h "$work/socket" -U owner -d postgres -c "CREATE ROLE ws LOGIN" >>"$work/log"
for db in owner ws; do
  "$bin/createdb" -h "$work/socket" -U owner "$db"
  # The owner makes the tables (a run of one page), then the rules and the role's rights.
  "$bench" corpus --db "postgresql:///$db?host=$work/socket&user=owner" --pages 1 --root Akten >/dev/null
  sql "$db" -c "DELETE FROM orvik_files"
  sql "$db" -f scripts/shared-index-row-security.sql
  sql "$db" -c "GRANT SELECT, INSERT, UPDATE, DELETE ON orvik_files, orvik_pages TO ws;
    GRANT USAGE ON SEQUENCE orvik_files_id_seq, orvik_pages_id_seq TO ws;
    GRANT SELECT ON orvik_schema, orvik_index_version TO ws;
    INSERT INTO orvik_writer_roots(role, root) VALUES ('ws', 'Akten')"
done
# Twice in turn, as a busy machine's noise is as large as the difference.
for who in owner ws owner ws; do
  printf '%-6s ' "$who"
  "$bench" corpus --db "postgresql:///$who?host=$work/socket&user=$who" --pages "$pages" --root Akten
done
