#!/bin/sh
# needlevel runs out of memory on a field larger than the memory it may use:
# it says so, ends with status 2 and keeps what it wrote before.
#   out-of-memory.sh NEEDLEVEL
set -u
needlevel=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
{
    printf 'Need,NeedLevel,Note\n10,2621441,'
    head -c 300000000 /dev/zero | tr '\0' x
} | (
    ulimit -v 150000
    exec "$needlevel" annotate >"$scratch/out" 2>"$scratch/err"
)
status=$?
header=$(head -n 1 "$scratch/out")
errors=$(cat "$scratch/err")
if [ "$status" -ne 2 ] || [ "$errors" != "needlevel: out of memory" ] ||
    [ "$header" != "Need,NeedLevel,Note,NeedKind,NeedLowMeaning,NeedLow,NeedHighMeaning,NeedHigh,NeedLevelRead" ]; then
    echo "status: $status, errors: [$errors], first line: [$header]"
    exit 1
fi
