#!/usr/bin/env bash
# Signs a Windows program with Authenticode (osslsigncode):
#
#   release/sign_program.sh --pkcs12 FILE [--password-file FILE] [--timestamp URL]
#                           --name NAME --url URL PROGRAM SIGNED
#
# The code-signing certificate and its key come from the PKCS#12 file; its
# password from --password-file (the file's first line) or, without one, from
# TAV_SIGN_PASSWORD in the environment. The password is never put on a command
# line, where any user of the machine can read it (/proc/PID/cmdline): it
# reaches openssl and osslsigncode through a pipe. The signature holds the
# program's SHA-256, its name and web address, and, with --timestamp, a
# timestamp from that RFC 3161 server.
#
# SIGNED appears only once it is whole and checked: the program is signed in
# a temporary folder beside it, and must verify against the certificates of the
# PKCS#12 file and the system's, carry the timestamp when one was asked for, and
# give back PROGRAM's exact bytes once its signature is taken off. Anything
# else stops with a message and leaves no SIGNED and no temporary file.
set -euo pipefail

fail() {
  echo "sign: $*" >&2
  exit 1
}
usage() {
  echo "usage: release/sign_program.sh --pkcs12 FILE [--password-file FILE] [--timestamp URL]" \
       "--name NAME --url URL PROGRAM SIGNED" >&2
  exit 2
}

pkcs12="" password_file="" timestamp_url="" name="" url=""
while (($#)); do
  case "$1" in
    --pkcs12 | --password-file | --timestamp | --name | --url)
      (($# >= 2)) || usage
      case "$1" in
        --pkcs12) pkcs12=$2 ;;
        --password-file) password_file=$2 ;;
        --timestamp) timestamp_url=$2 ;;
        --name) name=$2 ;;
        --url) url=$2 ;;
      esac
      shift 2 ;;
    --) shift; break ;;
    -*) usage ;;
    *) break ;;
  esac
done
(($# == 2)) || usage
program=$1 signed=$2
[ -n "$pkcs12" ] || fail "no certificate: name the PKCS#12 file with --pkcs12"
[ -n "$name" ] && [ -n "$url" ] || usage
[ -f "$pkcs12" ] && [ -r "$pkcs12" ] || fail "cannot read the PKCS#12 file $pkcs12"
[ -f "$program" ] || fail "no program $program"

# The password: the first line of its file, without its line end (LF or CRLF),
# or the environment's, which no program started from here inherits.
if [ -n "$password_file" ]; then
  [ -f "$password_file" ] && [ -r "$password_file" ] ||
    fail "cannot read the password file $password_file"
  IFS= read -r password <"$password_file" || true  # a last line without its line end too
  password=${password%$'\r'}
elif [ -n "${TAV_SIGN_PASSWORD+set}" ]; then
  password=$TAV_SIGN_PASSWORD
else
  fail "no password for $pkcs12: name its file with --password-file, or set TAV_SIGN_PASSWORD"
fi
unset TAV_SIGN_PASSWORD

# with_password COMMAND...: runs the command with the password readable on
# descriptor 3, a pipe (printf is the shell's own: no process shows it).
with_password() { "$@" 3< <(printf '%s\n' "$password"); }

scratch=$(mktemp -d)
signing=""
cleanup() {
  rm -rf "$scratch"
  [ -z "$signing" ] || rm -rf "$signing"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# The certificates of the PKCS#12 file, read with the password: a wrong one
# stops here. -legacy also reads files made by older tools, with their
# certificates encrypted with RC2, which OpenSSL 3 reads only so (osslsigncode
# does of itself).
read_pkcs12() { with_password openssl pkcs12 -legacy -in "$pkcs12" -nokeys -passin fd:3 "$@"; }
if ! read_pkcs12 -out "$scratch/chain.pem" 2>"$scratch/openssl.log"; then
  fail "cannot open $pkcs12: wrong password, or not a PKCS#12 file" \
       "($(head -n 1 "$scratch/openssl.log"))"
fi
certificate=$scratch/certificate.pem
read_pkcs12 -clcerts -out "$certificate" 2>/dev/null  # the one with the key
publisher=$(openssl x509 -in "$certificate" -noout -subject -nameopt RFC2253,-esc_msb 2>/dev/null |
            sed 's/^subject=//') || fail "no certificate with its key in $pkcs12"

# The certificate must be for code signing: its extended key usage names it (a
# certificate without that extension is refused too), and its key usage, where
# it has one, allows digital signatures. Windows takes no other for code.
usages=$(openssl x509 -in "$certificate" -noout -ext extendedKeyUsage,keyUsage 2>/dev/null)
extended=$(sed -n '/Extended Key Usage/{n;s/^ *//;p}' <<<"$usages")
key_usage=$(sed -n '/X509v3 Key Usage/{n;s/^ *//;p}' <<<"$usages")
if ! grep -qw "Code Signing" <<<"$extended"; then
  fail "the certificate of $publisher in $pkcs12 is not for code signing" \
       "(its extended key usage: ${extended:-none}); a code-signing certificate is needed"
fi
if [ -n "$key_usage" ] && ! grep -qw "Digital Signature" <<<"$key_usage"; then
  fail "the key of $publisher in $pkcs12 may not make signatures (its key usage: $key_usage)"
fi

# Signed in a folder beside SIGNED, so that the final move is a rename on one
# file system (osslsigncode writes only a file that does not exist yet).
signing=$(mktemp -d "$(dirname "$signed")/.$(basename "$signed").signing.XXXXXX")
sign=(osslsigncode sign -pkcs12 "$pkcs12" -readpass /dev/fd/3 -h sha256 -n "$name" -i "$url")
[ -z "$timestamp_url" ] || sign+=(-ts "$timestamp_url")
sign+=(-in "$program" -out "$signing/signed")
if ! with_password "${sign[@]}" >"$scratch/osslsigncode.log" 2>&1; then
  fail "osslsigncode could not sign $program:"$'\n'"$(cat "$scratch/osslsigncode.log")"
fi

# The check: the signature verifies against the certificates that came with
# the key and the system's, whose roots the publisher's chain and a public
# timestamp server's reach.
trusted=$scratch/trusted.pem
cp "$scratch/chain.pem" "$trusted"
[ ! -f /etc/ssl/certs/ca-certificates.crt ] || cat /etc/ssl/certs/ca-certificates.crt >>"$trusted"
if ! osslsigncode verify -CAfile "$trusted" -TSA-CAfile "$trusted" -in "$signing/signed" \
       >"$scratch/verify.log" 2>&1; then
  fail "the signed program does not verify; $pkcs12 should hold the certificate chain up to" \
       "its root:"$'\n'"$(grep -iE 'error|fail' "$scratch/verify.log")"
fi
timestamped_at=""
if [ -n "$timestamp_url" ]; then
  # osslsigncode verifies a signature whose timestamp does not verify at the
  # present time instead, and says so only in this line.
  grep -q "^Timestamp Server Signature verification: ok" "$scratch/verify.log" ||
    fail "the timestamp from $timestamp_url does not verify: its server's chain reaches no root" \
         "that $pkcs12 or the system holds"
  # "Timestamp time: ..." (osslsigncode 2.9), "The signature is timestamped: ..." (2.5)
  timestamped_at=$(sed -n 's/^[[:space:]]*\(Timestamp time\|The signature is timestamped\): //p' \
                   "$scratch/verify.log" | head -n 1)
fi

# Taking the signature off gives the build's bytes back: the program ends on
# its file alignment of 512 bytes, so osslsigncode puts no padding before the
# signature, and the linker writes the PE checksum that osslsigncode computes
# anew when it takes the signature off. (A program with a checksum of 0, or of
# a length not a multiple of 8, would come back otherwise.)
unsigned=$scratch/unsigned.exe
osslsigncode remove-signature -in "$signing/signed" -out "$unsigned" >/dev/null 2>&1 ||
  fail "osslsigncode cannot take the signature off again"
cmp -s "$program" "$unsigned" ||
  fail "without its signature the signed program is not $program byte for byte"

chmod --reference="$program" "$signing/signed"
mv -f "$signing/signed" "$signed"
echo "sign: signed by $publisher"
[ -z "$timestamp_url" ] ||
  echo "sign: timestamped ${timestamped_at:+$timestamped_at }by $timestamp_url"
