#!/usr/bin/env bash
# Fails on a code of a named family written as a bare number: report
# formats, analysis modes, URL entry kinds, session event codes, statistics
# value kinds, advert hit kinds and server classes each have one enum, and
# the code compares against its names; so does every identifier whose name
# ends in mode, kind, status or format. Checks the given folder (src/ by
# default), naming each line found.
set -euo pipefail
cd "$(dirname "$0")/.."
folder=${1:-src}
[ -d "$folder" ] || { echo "check-codes: no folder $folder" >&2; exit 2; }

# One line per family: the pattern (grep -E), a tab, what to use instead.
patterns=$(cat <<'EOF'
(reportformat|outputType|output_type)[[:space:]]*([!=<>]=?)[[:space:]]*[0-9]	the ReportFormat names (kFormatHtml...)
\bkOutput(Html|Pdf|Rtf|Comma|Excel)\b|\bReportOutputType\b	ReportFormat
AnalysisMode[[:space:]]*([!=]=|=)[[:space:]]*[0-9]	the AnalysisModeCode names (kAnalysisModeWeb...)
(->|\.)kind[[:space:]]*(==|!=|<=|>=|<|>)[[:space:]]*[0-9]	the EntryKind names (kKindPage...)
constexpr[[:space:]]+int[[:space:]]+kKind(Page|Download|Upload|Audio|Video)	EntryKind in engine/lists/statentry.h
\b(prev_)?code[[:space:]]*(<|>|<=|>=)[[:space:]]*(1|6|10|17|20)\b|\b(prev_)?code[[:space:]]*==[[:space:]]*[1-6]\b	IsPageEventCode, IsPlayerControlEvent or the SessionEventCode names
\bkEvent(SeekForward|SeekBack|Stop)\b|\bStreamEventCode\b	SessionEventCode
valueKind[[:space:]]*([!=]=)[[:space:]]*[0-9]	the StatValueCode names (kValueBytes...)
adKind[[:space:]]*==[[:space:]]*[0-9]|\*kind[[:space:]]*=[[:space:]]*[0-9]	the AdvertHitKind names
\bkFirewallServer\b	kServerFirewall
EOF
)

# Every other family: an identifier whose name ends in mode, kind, status or
# format (any case; a call such as GetProcessStatus() too, and LogFormatCode)
# is compared with a name, never with a number, on either side.
ending='[[:alnum:]_]*(mode|kind|status|format|formatcode)'
compare='(==|!=|<=|>=|<|>)'
family="$ending(\(\))?[[:space:]]*$compare[[:space:]]*-?[[:space:]]*[0-9]|[0-9][[:space:]]*$compare[[:space:]]*[[:alnum:]_.>-]*${ending#'[[:alnum:]_]*'}\b"

# Where a number is meant, not a code: one grep -E pattern a line, matched
# against "file:line:text" of each line found, with a comment line above it
# saying why. Keep it short: a code the program gives a meaning to gets a
# name (HTTP's own status codes are named in common/http_status.h, a
# program's exit status is EXIT_SUCCESS). Empty now.
allowed=$(grep -vE '^[[:space:]]*(#|$)' <<'EOF2' || true
EOF2
)

found=$(mktemp)
trap 'rm -f "$found"' EXIT
bad=0
while IFS=$'\t' read -r pattern instead; do
  rc=0
  grep -rnE --include='*.cpp' --include='*.h' "$pattern" "$folder" > "$found" || rc=$?
  case $rc in
    0) sed "s|\$|   <- use $instead|" "$found" >&2; bad=1 ;;
    1) ;;
    *) echo "check-codes: grep failed on the pattern $pattern" >&2; exit 2 ;;
  esac
done <<< "$patterns"

rc=0
grep -rniE --include='*.cpp' --include='*.h' "$family" "$folder" > "$found" || rc=$?
[ $rc -le 1 ] || { echo "check-codes: grep failed on the family pattern" >&2; exit 2; }
# Comment lines tell, they do not compare.
grep -vE '^[^:]*:[0-9]+:[[:space:]]*(//|/\*|\*[[:space:]])' "$found" |
  { if [ -n "$allowed" ]; then grep -vE -f <(printf '%s\n' "$allowed"); else cat; fi; } > "$found.left" || true
if [ -s "$found.left" ]; then
  sed 's|$|   <- name the code: an enum of its family (or the allow-list of scripts/check-codes.sh)|' "$found.left" >&2
  bad=1
fi
rm -f "$found.left"
[ $bad -eq 0 ] || exit 1
echo "codes: every family compared by name"
