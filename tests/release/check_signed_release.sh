#!/usr/bin/env bash
# Makes the release signed with the code-signing certificate of a throwaway
# authority (throwaway_authority.sh) and a timestamp from a timestamp server
# on this machine (timestamp_server.py), and checks what users and Windows
# check: the signature, with the tool's name and web address and the
# timestamp, verifies against that authority; one byte changed in any part the
# signature covers makes it fail; without the signature the program is the
# build's, byte for byte; sha256.txt holds the signed program's SHA-256; the
# password is nowhere in what the release wrote or printed. Then once more
# with the password from the environment and no timestamp, and once unsigned,
# which the release says.
#
#   check_signed_release.sh SOURCE_DIR PROGRAM VERSION WORK_DIR
#
# Leaves the signed program in WORK_DIR/release/ for the test that starts it
# under Wine; the authority goes at the end.
set -euo pipefail
source_dir=$1 program=$2 version=$3 work=$4
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/throwaway_authority.sh"

fresh_authority "$work"
url=https://tav.example/TavCodePagePatch
name=TavCodePagePatch

timestamp_server=""
finish() {
  [ -z "$timestamp_server" ] || kill "$timestamp_server" 2>/dev/null || true
  rm -rf "$authority"
}
trap finish EXIT
trap 'echo "check_signed_release.sh: stopped at line $LINENO" >&2' ERR
start_timestamp_server "$authority"

failures=()
failed() { failures+=("$*"); }
fatal() {
  echo "$*" >&2
  exit 1
}

# release OUT_DIR [SIGNING OPTION...]: the release of PROGRAM made into OUT_DIR,
# its output in OUT_DIR.log.
release() {
  local out=$1
  shift
  "$source_dir/release/make_release.sh" --program "$program" --version "$version" --url "$url" \
    --out-dir "$out" "$@" >"$out.log" 2>&1 || fatal "the release failed:"$'\n'"$(cat "$out.log")"
}

# verify FILE: osslsigncode's verification of FILE's signature and its
# timestamp, trusting the throwaway authority alone; its report in FILE.verify.
verify() {
  osslsigncode verify -CAfile "$authority/authority.pem" -TSA-CAfile "$authority/authority.pem" \
    -in "$1" >"$1.verify" 2>&1
}
# A timestamp that does not verify leaves osslsigncode's verdict as it is:
# this line alone tells.
timestamp_verified() { grep -q "^Timestamp Server Signature verification: ok" "$1.verify"; }

# ---------------------------------------------------------------------------
# Signed, with the password from its file and a timestamp.
out=$work/release
mkdir -p "$out"
release "$out" --pkcs12 "$authority/code-signing.p12" --password-file "$authority/password.txt" \
  --timestamp "$timestamp_url"
signed=$out/$name.exe

if ! verify "$signed"; then
  failed "the signed program does not verify against the authority:"$'\n'"$(cat "$signed.verify")"
fi
for line in "Text description: $name" "URL description: $url" "Subject: /O=Throwaway Publisher"; do
  grep -qF "$line" "$signed.verify" || failed "the signature does not name \"$line\""
done
grep -q "^Message digest algorithm *: SHA256" "$signed.verify" ||
  failed "the signature's digest is not SHA-256"

# The timestamp: from the server here, verified, and of now.
[ "$(wc -l <"$authority/timestamps-given" 2>/dev/null || echo 0)" -eq 1 ] ||
  failed "the timestamp server was not asked once"
timestamp_verified "$signed" || failed "the timestamp does not verify against the authority"
stamped=$(sed -n 's/^[[:space:]]*\(Timestamp time\|The signature is timestamped\): //p' \
          "$signed.verify" | head -n 1)
if [ -z "$stamped" ]; then
  failed "the signature carries no timestamp"
else
  stamped_at=$(date -d "$stamped" +%s) now=$(date +%s)
  ((stamped_at > now - 300 && stamped_at <= now)) || failed "the timestamp is not of now: $stamped"
fi

# Without its signature, the build's bytes.
osslsigncode remove-signature -in "$signed" -out "$work/unsigned.exe" >/dev/null 2>&1 ||
  failed "osslsigncode cannot take the signature off"
cmp -s "$program" "$work/unsigned.exe" ||
  failed "without its signature the program is not the build's:" \
         "$(cmp "$program" "$work/unsigned.exe" 2>&1)"

# The package: the signed program and its SHA-256.
unpacked=$work/unpacked
mkdir -p "$unpacked"
(cd "$unpacked" && cmake -E tar xf "$out/$name-$version.zip")
cmp -s "$signed" "$unpacked/$name.exe" || failed "the zip does not hold the signed program"
expected_line="$(sha256sum "$signed" | cut -d' ' -f1)  $name.exe"$'\r'
[ "$(cat "$unpacked/sha256.txt")" = "$expected_line" ] ||
  failed "sha256.txt reads $(cat -v "$unpacked/sha256.txt"), not the signed program's SHA-256"

# ---------------------------------------------------------------------------
# One byte changed in any part that the signature covers. Authenticode leaves
# out, by design, the PE checksum (which signing rewrites), the entry of the
# signature's place and the zero padding after the signature, and a verifier
# takes the root's certificate from its own store, not the copy in the
# signature: sha256.txt covers those.

u16() { od -An -tu2 -j "$2" -N2 "$1" | tr -d ' '; }
u32() { od -An -tu4 -j "$2" -N4 "$1" | tr -d ' '; }
pe=$(u32 "$signed" 60)
optional=$((pe + 24))
sections=$((optional + $(u16 "$signed" $((pe + 20)))))
signature_at=$(u32 "$signed" $((optional + 128)))  # the certificate table entry (PE32)
entry_point=$(u32 "$signed" $((optional + 16)))
# file_offset RVA: where that address of the image lies in the file.
file_offset() {
  local s
  for ((s = 0; s < $(u16 "$signed" $((pe + 6))); s++)); do
    local header=$((sections + 40 * s)) address size
    address=$(u32 "$signed" $((header + 12)))
    size=$(u32 "$signed" $((header + 16)))
    if (($1 >= address && $1 < address + size)); then
      echo $(($(u32 "$signed" $((header + 20))) + $1 - address))
      return
    fi
  done
  fatal "no section holds the address $1"
}
resources=$(file_offset "$(u32 "$signed" $((optional + 96 + 2 * 8)))")

# The signature's parts, from its DER form, which follows the 8-byte header of
# its table entry. part N PATTERN: the offset in the file of the contents of
# the Nth element of openssl's listing that matches PATTERN.
openssl asn1parse -inform DER -in "$signed" -offset $((signature_at + 8)) >"$work/signature.txt"
part() {
  local line
  line=$(grep -E "$2" "$work/signature.txt" | sed -n "$1p")
  [ -n "$line" ] || fatal "no element $1 matching $2 in the signature"
  local offset=${line%%:*} header
  header=$(sed 's/.*hl= *\([0-9]*\).*/\1/' <<<"$line")
  echo $((signature_at + 8 + offset + header))
}
digest32='l= *32 prim: *OCTET STRING'
signature256='l= *256 prim: *OCTET STRING'
code=$(file_offset "$entry_point")
program_digest=$(part 1 "$digest32")
attributes_digest=$(part 2 "$digest32")
publisher_name=$(part 1 ':Throwaway Publisher')
signer_signature=$(part 1 "$signature256")
timestamp_signature=$(part 2 "$signature256")

positions=(
  "the DOS header's MZ|0"
  "the PE header's date field|$((pe + 8))"
  "the name of the first section|$sections"
  "the code at the entry point|$code"
  "the resources (version block, manifest)|$((resources + 100))"
  "the last byte before the signature|$((signature_at - 1))"
  "the signature's table header|$((signature_at + 4))"
  "the program's digest in the signed content|$program_digest"
  "the digest among the signed attributes|$attributes_digest"
  "the publisher's name in its certificate|$publisher_name"
  "the signer's signature value|$signer_signature"
  "the timestamp server's signature|$timestamp_signature"
)
flipped=$work/flipped.exe
for entry in "${positions[@]}"; do
  what=${entry%%|*} at=${entry##*|}
  cp "$signed" "$flipped"
  byte=$(od -An -tu1 -j "$at" -N1 "$flipped" | tr -d ' ')
  printf "\\$(printf %03o $((byte ^ 0x01)))" |
    dd of="$flipped" bs=1 seek="$at" conv=notrunc 2>/dev/null
  cmp -s "$signed" "$flipped" && fatal "no byte changed at $at"
  if verify "$flipped" && timestamp_verified "$flipped"; then
    failed "a byte changed in $what (offset $at) still verifies"
  fi
done
rm -f "$flipped" "$flipped.verify"

# ---------------------------------------------------------------------------
# The password from the environment, no timestamp.
out2=$work/password-from-environment
mkdir -p "$out2"
TAV_SIGN_PASSWORD=$password release "$out2" --pkcs12 "$authority/code-signing.p12"
verify "$out2/$name.exe" ||
  failed "signed with the password from the environment, it does not verify"
grep -q "Timestamp Server Signature verification" "$out2/$name.exe.verify" &&
  failed "signed without --timestamp, it carries a timestamp"
[ "$(wc -l <"$authority/timestamps-given")" -eq 1 ] ||
  failed "signed without --timestamp, the timestamp server was asked"

# The password: nowhere in what either signed release wrote or printed.
if grep -rqaF -- "$password" "$out" "$out.log" "$out2" "$out2.log"; then
  failed "the password is in what the release wrote or printed"
fi

# Unsigned, as without a certificate.
out3=$work/unsigned
mkdir -p "$out3"
release "$out3"
cmp -s "$program" "$out3/$name.exe" || failed "the unsigned release is not the build's program"
grep -q "^release: unsigned" "$out3.log" || failed "the unsigned release does not say so"
grep -q "^release: signed" "$out.log" || failed "the signed release does not say so"

if ((${#failures[@]})); then
  printf '%s\n' "${failures[@]}" >&2
  exit 1
fi
rm -rf "$out2" "$out3" "$unpacked" "$work/unsigned.exe"
echo "signed, verified against the authority with its timestamp; each of ${#positions[@]} changed" \
     "bytes fails; without the signature the build's bytes"
