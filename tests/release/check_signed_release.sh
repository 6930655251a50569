#!/usr/bin/env bash
# Makes the release signed with the code-signing certificate of a throwaway
# authority (throwaway_authority.sh), named with --trust, and a timestamp from
# a timestamp server on this machine (timestamp_server.py), and checks what
# users and Windows check: the signature, with the tool's name, no web address
# (the project has none) and the timestamp, verifies against that authority;
# one byte changed in any part the signature covers makes it fail; without the
# signature the program is the build's, byte for byte; sha256.txt holds the
# signed program's SHA-256; the password is nowhere in what the release wrote
# or printed. Then signed in the other ways a publisher signs (a table below),
# and once unsigned, which the release says.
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

# release OUT_DIR [OPTION...]: the release of PROGRAM made into OUT_DIR, its
# output in OUT_DIR.log.
release() {
  local out=$1
  shift
  mkdir -p "$out"
  "$source_dir/release/make_release.sh" --program "$program" --version "$version" \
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
# Signed, with the password from its file and a timestamp, trusting the
# authority as named.
out=$work/release
release "$out" --pkcs12 "$authority/code-signing.p12" --password-file "$authority/password.txt" \
  --timestamp "$timestamp_url" --trust "$authority/authority.pem"
signed=$out/$name.exe

if ! verify "$signed"; then
  failed "the signed program does not verify against the authority:"$'\n'"$(cat "$signed.verify")"
fi
for line in "Text description: $name" "Subject: /O=Throwaway Publisher"; do
  grep -qF "$line" "$signed.verify" || failed "the signature does not name \"$line\""
done
grep -q "URL description" "$signed.verify" &&
  failed "signed without a web address, the signature names one"
# The release says whose root it trusted, and what Windows makes of a root
# that only --trust named; its password file was the owner's alone.
grep -q "^sign: signed by CN=Throwaway Publisher.*, whose chain reaches CN=Throwaway Test Authority" \
  "$out.log" || failed "the release does not say whose chain reaches which root"
grep -q "^sign: note: .*named with --trust: Windows shows the publisher as unknown" "$out.log" ||
  failed "the release does not say that Windows does not know the root named with --trust"
grep -q "warning" "$out.log" && failed "the release warns:"$'\n'"$(cat "$out.log")"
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
# Signed in the other ways a publisher signs, each from its own release. Each
# row: what | environment (NAME=VALUE words) | options (the signing's, with
# names of files in the authority's folder, and --url) | what the release
# must print (a regular expression). Without --timestamp each, so the
# timestamp server is asked by the first release alone.
trust="--trust authority.pem"
signing="--pkcs12 code-signing.p12 --password-file password.txt"
no_legacy_provider=$work/openssl-modules-without-legacy  # where OpenSSL looks for none
mkdir -p "$no_legacy_provider"
system_roots_file=$work/system-roots.pem  # stand-ins for the system's roots
system_roots_folder=$work/system-roots
mkdir -p "$system_roots_folder"
cp "$authority/authority.pem" "$system_roots_file"
cp "$authority/authority.pem" "$system_roots_folder/"
openssl rehash "$system_roots_folder"
cp "$authority/password.txt" "$authority/open-password.txt"
chmod 644 "$authority/open-password.txt"
ways=(
  "with the project's web address||$signing $trust --url https://tav.example/TavCodePagePatch|"
  "with the password from the environment|TAV_SIGN_PASSWORD|--pkcs12 code-signing.p12 $trust|"
  "a PKCS#12 file of OpenSSL 3's defaults, where OpenSSL has no legacy provider
   |OPENSSL_MODULES=$no_legacy_provider|$signing $trust|"
  "a PKCS#12 file of the old algorithms, read with the legacy provider
   ||--pkcs12 code-signing-legacy.p12 --password-file password.txt $trust|"
  "a chain through an intermediate authority in the PKCS#12 file
   ||--pkcs12 via-intermediate.p12 --password-file password.txt $trust
   |whose chain reaches CN=Throwaway Test Authority"
  "the system's roots in SSL_CERT_FILE, no --trust
   |SSL_CERT_FILE=$system_roots_file SSL_CERT_DIR=$work/none|$signing|^sign: signed by"
  "the system's roots in SSL_CERT_DIR, no --trust
   |SSL_CERT_FILE=$work/none SSL_CERT_DIR=$work/none:$system_roots_folder|$signing|^sign: signed by"
  "a password file that others may open
   ||--pkcs12 code-signing.p12 --password-file open-password.txt $trust
   |warning: other users may open the password file open-password.txt \\(its mode is 644\\)"
)
# The modern file is one (its certificates under AES-256), and the folder
# without providers lacks the legacy one indeed: else the row proves nothing.
openssl pkcs12 -info -noout -in "$authority/code-signing.p12" \
  -passin file:"$authority/password.txt" 2>&1 | grep -q "PBES2, PBKDF2, AES-256-CBC" ||
  fatal "code-signing.p12 is not made with OpenSSL 3's defaults"
if OPENSSL_MODULES=$no_legacy_provider openssl pkcs12 -legacy -info -noout \
     -in "$authority/code-signing.p12" -passin file:"$authority/password.txt" >/dev/null 2>&1; then
  fatal "OpenSSL finds its legacy provider without OPENSSL_MODULES' folder"
fi

declare -A way_outputs=()
count=0
for entry in "${ways[@]}"; do
  IFS='|' read -r -d '' what environment options expected <<<"$entry" || true
  what=$(tr -s ' \n' ' ' <<<"$what" | sed 's/ *$//') expected=${expected%$'\n'}
  read -r -d '' -a options <<<"$options" || true
  read -r -d '' -a environment <<<"$environment" || true
  way_out=$work/way-$((++count))
  mkdir -p "$way_out"
  # TAV_SIGN_PASSWORD alone in the column: the password from the environment.
  [ "${environment[*]-}" != TAV_SIGN_PASSWORD ] || environment=("TAV_SIGN_PASSWORD=$password")
  rc=0
  (cd "$authority" &&
   env -u TAV_SIGN_PASSWORD "${environment[@]}" "$source_dir/release/make_release.sh" \
     --program "$program" --version "$version" --out-dir "$way_out" "${options[@]}") \
    >"$way_out.log" 2>&1 || rc=$?
  way_outputs[$way_out]=$what
  if ((rc != 0)); then
    failed "$what: the release failed:"$'\n'"$(cat "$way_out.log")"
    continue
  fi
  verify "$way_out/$name.exe" ||
    failed "$what: the signed program does not verify:"$'\n'"$(cat "$way_out/$name.exe.verify")"
  if [ -n "$expected" ] && ! grep -qE -- "$expected" "$way_out.log"; then
    failed "$what: no line matching \"$expected\" in:"$'\n'"$(cat "$way_out.log")"
  fi
  if grep -qF -- "--url" <<<"${options[*]}"; then
    grep -qF "URL description: https://tav.example/TavCodePagePatch" "$way_out/$name.exe.verify" ||
      failed "$what: the signature does not name the web address"
  fi
  # A root that only --trust named is one that Windows does not know: said.
  if grep -qF -- "--trust" <<<"${options[*]}"; then
    grep -q "^sign: note: .*named with --trust" "$way_out.log" ||
      failed "$what: the release does not say that the root was named with --trust"
  elif grep -q "^sign: note:" "$way_out.log"; then
    failed "$what: the release takes a root of the system for one named with --trust"
  fi
  grep -q "Timestamp Server Signature verification" "$way_out/$name.exe.verify" &&
    failed "$what: signed without --timestamp, it carries a timestamp"
done
[ "$(wc -l <"$authority/timestamps-given")" -eq 1 ] ||
  failed "signed without --timestamp, the timestamp server was asked"

# The password: nowhere in what any signed release wrote or printed.
for written in "$out" "${!way_outputs[@]}"; do
  if grep -rqaF -- "$password" "$written" "$written.log"; then
    failed "the password is in what the release wrote or printed ($written)"
  fi
done

# Unsigned, as without a certificate.
out3=$work/unsigned
release "$out3"
cmp -s "$program" "$out3/$name.exe" || failed "the unsigned release is not the build's program"
grep -q "^release: unsigned" "$out3.log" || failed "the unsigned release does not say so"
grep -q "^release: signed" "$out.log" || failed "the signed release does not say so"

if ((${#failures[@]})); then
  printf '%s\n' "${failures[@]}" >&2
  exit 1
fi
rm -rf "$out3" "$unpacked" "$work/unsigned.exe" "$no_legacy_provider" "$system_roots_file" \
       "$system_roots_folder" "${!way_outputs[@]}"
for way_out in "${!way_outputs[@]}"; do rm -f "$way_out.log"; done
echo "signed, verified against the authority with its timestamp; each of ${#positions[@]} changed" \
     "bytes fails; without the signature the build's bytes; signed in ${#ways[@]} other ways"
