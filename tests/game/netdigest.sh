#!/bin/sh
# netdigest.sh NETDIGEST: the tool on small digests of two peers: the same moment of an owner's
# game agrees within the tolerance, a unit at rest too far or turned, another hit point count or a
# missing unit is reported, a moving unit's place and heading are not compared (nor those of a
# copy still replaying its owner's track, nor an owner's not sent yet) but the place last sent at
# the same message is, hit points the owner had not sent yet are not compared, and what it cannot
# read is refused.
set -u
tool=$1
dir=$(mktemp -d "${TMPDIR:-/tmp}/netdigest-XXXXXX")
fail() {
    echo "FAIL: $*"
    exit 1
}
line() { # owner index id x y pv [heading x [place mark]]
    echo "owner $1 | index $2 | id $3 | type TypeWarrior/Soldat | camp Camp$1 | at $4 $5 0.0${8:-} | heading ${7:-1.000} 0.000 0.000 | pv $6 | names -"
}
# A unit is at rest where it stood at its owner's previous index in every file: its first line
# in a file says nothing of that.
{
    line 1 1 1.0 10.0 20.0 100.0
    line 1 2 1.0 10.0 20.0 100.0
    line 1 2 1.1 50.0 20.0 90.0
    line 1 3 1.1 60.0 20.0 90.0
    line 1 4 1.1 60.0 20.0 90.0
    line 2 1 2.0 -5.0 -5.0 40.0
    line 2 2 2.0 -5.0 -5.0 40.0
    line 2 1 2.1 30.0 30.0 50.0
    line 2 2 2.1 30.0 30.0 "45.0 unsent"
    line 2 3 2.1 30.0 30.0 45.0
    line 2 4 2.1 30.0 30.0 45.0
} > "$dir/host.txt"
{
    line 1 1 1.0 10.6 19.5 100.0 0.000
    line 1 2 1.0 10.6 19.5 100.0
    line 1 2 1.1 51.0 20.0 90.0 0.000
    line 1 3 1.1 66.0 20.0 90.0 0.000
    line 2 1 2.0 -5.0 -5.0 40.0
    line 2 2 2.0 -5.0 -5.0 40.0
    # A copy that stopped short while its track was late: replaying, so not at rest yet, then
    # where its owner stands.
    line 2 1 2.1 20.0 30.0 50.0 1.000 " replaying"
    line 2 2 2.1 20.0 30.0 50.0 1.000 " replaying"
    line 2 3 2.1 30.0 30.0 45.0
    line 2 4 2.1 30.0 30.0 45.0
} > "$dir/joiner.txt"

out=$("$tool" "$dir/host.txt" "$dir/joiner.txt") || fail "agreeing digests: status $?: $out"
echo "$out" | grep -q "7 group(s) shared, 10 unit line(s) compared (7 moving, 0 of them by the place last sent, the others' place and heading not compared; 1 with hit points unsent, not compared), 0 difference(s); 1 group(s) in one file only" ||
    fail "agreeing digests: $out"
# The same copy said at rest while it stood short: reported.
sed 's/ replaying | heading/ | heading/' "$dir/joiner.txt" > "$dir/short.txt"
"$tool" "$dir/host.txt" "$dir/short.txt" | grep -q "owner 2 index 2: unit 2.1 .*: at 30.0 30.0 0.0 / 20.0 30.0 0.0$" ||
    fail "a copy at rest short of its owner's place is not reported"
# Hit points sent but not heard of: reported.
sed '/owner 2 | index 3 | id 2.1 /s/pv 45.0/pv 50.0/' "$dir/joiner.txt" > "$dir/pv.txt"
"$tool" "$dir/host.txt" "$dir/pv.txt" | grep -q "owner 2 index 3: unit 2.1 .*: pv 45.0 / 50.0$" ||
    fail "other hit points are not reported"
# An owner's unit turned in place whose heading waits to go ("unsent" after its place): not
# compared; said sent, it is reported.
sed '/owner 1 | index 2 | id 1.0 /s/at 10.0 20.0 0.0 | heading 1.000/at 10.0 20.0 0.0 unsent | heading 0.000/' \
    "$dir/host.txt" > "$dir/turned.txt"
"$tool" "$dir/turned.txt" "$dir/joiner.txt" > /dev/null || fail "a heading not yet sent is compared"
sed 's/ unsent | heading/ | heading/' "$dir/turned.txt" > "$dir/turned-sent.txt"
"$tool" "$dir/turned-sent.txt" "$dir/joiner.txt" | grep -q "owner 1 index 2: unit 1.0 .*: heading 0.0 0.0 0.0 / 1.0 0.0 0.0$" ||
    fail "a turned unit at rest is not reported"

# Unit 1.0 at rest 2 units away, unit 2.0 at rest turned and hit harder, index 3 gone.
sed -e 's/at 10.6 19.5/at 12.0 19.5/' -e '/owner 2 | index 2 /s/heading 1.000/heading 0.000/' \
    -e '/owner 2 | index 2 /s/pv 40.0/pv 35.0/' -e '/index 3/d' "$dir/joiner.txt" > "$dir/bad.txt"
"$tool" "$dir/host.txt" "$dir/bad.txt" --report="$dir/report.txt" > "$dir/out.txt"
[ $? -eq 1 ] || fail "differing digests: status not 1"
cmp -s "$dir/out.txt" "$dir/report.txt" || fail "the report file is not what was printed"
grep -q "owner 1 index 2: unit 1.0 .*: at 10.0 20.0 0.0 / 12.0 19.5 0.0" "$dir/out.txt" || fail "the place at rest: $(cat "$dir/out.txt")"
grep -q "owner 2 index 2: unit 2.0 .*: pv 40.0 / 35.0; heading 1.0 0.0 0.0 / 0.0 0.0 0.0" "$dir/out.txt" ||
    fail "the hit points and heading: $(cat "$dir/out.txt")"
grep -q "2 difference(s); 3 group(s) in one file only" "$dir/out.txt" || fail "the summary: $(cat "$dir/out.txt")"

# A moving unit's place last sent (on the owner) or taken (on a copy), and the message that
# carried it: compared wherever both name the same guaranteed message, whatever the unit's own
# place; "N+" (sent after N without guarantee) names no one message and is not compared.
sent() { # owner index id x sent-x message
    echo "owner $1 | index $2 | id $3 | type TypeWarrior/Soldat | camp Camp$1 | at $4 0.0 0.0 | heading 1.000 0.000 0.000 | pv 10.0 | names - | sent $5 0.0 0.0 heading 1.000 0.000 0.000 at $6"
}
{
    sent 3 1 3.0 10.0 10.0 1
    sent 3 2 3.0 20.0 20.0 2
    sent 3 3 3.0 30.0 30.0 3
} > "$dir/host3.txt"
{
    sent 3 1 3.0 8.0 10.0 1
    sent 3 2 3.0 15.0 20.0 2
    sent 3 3 3.0 25.0 20.0 2+
} > "$dir/joiner3.txt"
out=$("$tool" "$dir/host3.txt" "$dir/joiner3.txt") || fail "agreeing places last sent: status $?: $out"
echo "$out" | grep -q "3 unit line(s) compared (3 moving, 2 of them by the place last sent" || fail "places last sent: $out"
sed '/index 2 /s/sent 20.0/sent 25.0/' "$dir/joiner3.txt" > "$dir/sent-bad.txt"
"$tool" "$dir/host3.txt" "$dir/sent-bad.txt" | grep -q "owner 3 index 2: unit 3.0 .*: sent at 2 20.0 0.0 0.0 / 25.0 0.0 0.0$" ||
    fail "another place last sent at the same message is not reported"
sed '/index 2 /s/ at 2$/ at 2+/' "$dir/host3.txt" > "$dir/host3-plus.txt"
sed '/index 2 /s/ at 2$/ at 2+/' "$dir/sent-bad.txt" > "$dir/sent-plus.txt"
out=$("$tool" "$dir/host3-plus.txt" "$dir/sent-plus.txt") || fail "places sent after a message compared: $out"
echo "$out" | grep -q "1 of them by the place last sent" || fail "places sent after a message: $out"
# A unit at rest turned by its owner, the heading sent without guarantee after message 1 ("1+"):
# a copy that has not taken it yet (its last is still message 0's) is not compared; one that took
# it and still faces the old way is reported.
turned() { # index heading-x sent-heading-x message
    echo "owner 4 | index $1 | id 4.0 | type TypeWarrior/Soldat | camp Camp4 | at 5.0 0.0 0.0 | heading $2 0.000 0.000 | pv 10.0 | names - | sent 5.0 0.0 0.0 heading $3 0.000 0.000 at $4"
}
{ turned 1 1.000 1.000 0; turned 2 0.000 0.000 1+; } > "$dir/host4.txt"
{ turned 1 1.000 1.000 0; turned 2 1.000 1.000 0; } > "$dir/joiner4.txt"
out=$("$tool" "$dir/host4.txt" "$dir/joiner4.txt") || fail "a heading still on its way is compared: $out"
{ turned 1 1.000 1.000 0; turned 2 1.000 0.000 1+; } > "$dir/joiner4-taken.txt"
"$tool" "$dir/host4.txt" "$dir/joiner4-taken.txt" | grep -q "owner 4 index 2: unit 4.0 .*: heading 0.0 0.0 0.0 / 1.0 0.0 0.0$" ||
    fail "a heading taken but not shown is not reported"
printf 'owner 3 | index 1 | id 3.0 | type T | camp C | at 0 0 0 | heading 1 0 0 | pv 1 | names - | sent 1 2 at 4\n' > "$dir/sent-broken.txt"
"$tool" "$dir/host3.txt" "$dir/sent-broken.txt" > /dev/null 2>&1
[ $? -eq 2 ] || fail "a malformed place last sent is not refused"

# A passenger is marked aboard, before what was sent: aboard on both sides agrees, on one side
# only it is reported.
sed '/owner 3 | index 2 /s/ | names - | sent/ | names - | aboard | sent/' "$dir/host3.txt" > "$dir/aboard.txt"
sed '/owner 3 | index 2 /s/ | names - | sent/ | names - | aboard | sent/' "$dir/joiner3.txt" > "$dir/aboard2.txt"
"$tool" "$dir/aboard.txt" "$dir/aboard2.txt" > /dev/null || fail "passengers aboard on both sides are reported"
"$tool" "$dir/aboard.txt" "$dir/joiner3.txt" | grep -q "owner 3 index 2: unit 3.0 .*: aboard yes / no$" ||
    fail "a unit aboard on one side only is not reported"

# Nothing shared is no agreement.
line 3 1 3.0 0.0 0.0 1.0 > "$dir/other.txt"
"$tool" "$dir/host.txt" "$dir/other.txt" > /dev/null
[ $? -eq 1 ] || fail "no shared group: status not 1"

"$tool" --help | grep -q "usage: netdigest" || fail "--help"
echo "owner 1 | index x" > "$dir/junk.txt"
"$tool" "$dir/host.txt" "$dir/junk.txt" 2> "$dir/err.txt"
[ $? -eq 2 ] && grep -q "junk.txt:1: not a digest line" "$dir/err.txt" || fail "a bad line: $(cat "$dir/err.txt")"
"$tool" "$dir/host.txt" 2> /dev/null
[ $? -eq 2 ] || fail "one file only: status not 2"
"$tool" "$dir/host.txt" "$dir/none.txt" 2> /dev/null
[ $? -eq 2 ] || fail "a missing file: status not 2"
[ "$(ls "$dir" | wc -l)" -eq 23 ] || fail "the tool wrote where it was not told: $(ls "$dir")"
rm -rf "$dir"
echo "PASS netdigest"
