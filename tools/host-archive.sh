#!/usr/bin/env bash
# How this machine's apt reaches Debian's archive, for making a root of another release the same
# way:
#   host-archive.sh uri     the archive's address: TAPSPIRE_MIRROR when set, otherwise the
#                           address of the entry in apt's sources that carries this release's own
#                           suite (not -updates, -security or backports, nor another vendor's)
#   host-archive.sh proxy   apt's proxy settings as apt.conf lines; nothing when there is none
# apt reads its own sources here (one-line sources.list and .list files, deb822 .sources files,
# entries switched off, APT_CONFIG), so they are understood exactly as apt understands them.
set -euo pipefail

archive_uri() {
  if [ -n "${TAPSPIRE_MIRROR:-}" ]; then
    echo "${TAPSPIRE_MIRROR%/}"
    return
  fi
  local codename
  codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
  local tab=$'\t'
  local fields="\$(TARGET_OF)$tab\$(REPO_URI)$tab\$(RELEASE)$tab\$(COMPONENT)"
  # With the Release files apt has fetched, an entry tells whose archive it is: the Debian
  # archive's own suites carry Origin and Label "Debian" (security's label is Debian-Security).
  # Entries never fetched have no Release file to tell; among those the suite name decides.
  local known unknown
  known=$(apt-get indextargets --format "$fields$tab\$(ORIGIN)$tab\$(LABEL)$tab\$(CODENAME)" \
    'Identifier: Packages' 2>/dev/null || true)
  unknown=$(apt-get indextargets --no-release-info --format "$fields" 'Identifier: Packages')
  local uri
  uri=$(awk -F '\t' -v codename="$codename" '
    FNR == 1 { file++ }
    $1 != "deb" || $2 ~ /^cdrom:/ || $4 != "main" { next }
    file == 1 {
      seen[$2 FS $3] = 1
      if ($5 != "Debian" || $6 != "Debian") next
      if (codename != "" && ($3 == codename || $7 == codename)) rank = 1
      else if ($3 !~ /-/) rank = 2
      else next
    }
    file == 2 {
      if (($2 FS $3) in seen || codename == "" || $3 != codename) next
      rank = 3
    }
    !(rank in best) { best[rank] = $2 }
    END {
      for (r = 1; r <= 3; r++) if (r in best) { print best[r]; exit }
    }' <(printf '%s\n' "$known") <(printf '%s\n' "$unknown"))
  if [ -z "$uri" ]; then
    echo "host-archive: apt's sources on this machine name no entry of Debian's archive for" \
      "${codename:-this release} with its main component; set TAPSPIRE_MIRROR to the archive's" \
      "address (the URI a sources entry would give)" >&2
    return 1
  fi
  echo "${uri%/}"
}

proxy_settings() {
  # Proxy-Auto-Detect names a program of this machine's, so it is not carried.
  local settings
  settings=$(apt-config dump | grep -E '^Acquire::[^: ]+::Proxy(::[^ ]+)? ".*";$' || true)
  # apt falls back on the environment's proxy when its configuration names none.
  local scheme variable value
  for scheme in http https ftp; do
    variable=${scheme}_proxy
    value=${!variable:-}
    if [ -n "$value" ] && ! grep -q "^Acquire::$scheme::Proxy \"" <<<"$settings"; then
      settings+="${settings:+$'\n'}Acquire::$scheme::Proxy \"$value\";"
    fi
  done
  if [ -n "$settings" ]; then
    echo "$settings"
  fi
}

case "${1:-}" in
  uri) archive_uri ;;
  proxy) proxy_settings ;;
  *)
    echo "usage: $0 uri|proxy" >&2
    exit 2
    ;;
esac
