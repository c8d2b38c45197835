#!/usr/bin/env bash
# Fails on a code of a named family written as a bare number: report
# formats, analysis modes, URL entry kinds, session event codes, statistics
# value kinds, advert hit kinds and server classes each have one enum, and
# the code compares against its names. Checks the given folder (src/ by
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
[ $bad -eq 0 ] || exit 1
echo "codes: every family compared by name"
