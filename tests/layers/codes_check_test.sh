#!/usr/bin/env bash
# Runs the bare-code check on one planted line of each family (each must
# fail) and on the same lines written with the names (must pass).
# Usage: codes_check_test.sh CHECK_SCRIPT
set -euo pipefail
check=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

bare=(
  'if (gSettings.reportformat == 2) return;'
  'if (outputType != 0) return;'
  'int t = kOutputPdf;'
  'if (r->AnalysisMode == 3) r->ignorecase = 1;'
  'return e->kind == 7;'
  'constexpr int kKindPage = 1;'
  'if (code < 1 || code > 20) ++pages;'
  'if (code >= 10 && code <= 17) Play();'
  'if (prev_code == 1) Stop();'
  'return kEventSeekForward;'
  'if (layout->valueKind == 19) Clock();'
  'if (adKind == 2) Page();'
  'if (ServerKind == kFirewallServer) Up();'
  'if (mode == 3) Split();'
  'if (d->status != 2) Stop();'
  'if (GetProcessStatus() == 7) Stop();'
  'if (0 == hit.logFormatCode) Web();'
  'return kind<0 ? 404 : 200;'
  'if (gSettings.billingsetup_outputformat >= 1) Sheet();'
  'if (StatusTerminalMode != -1) Ask();'
)
named=(
  'if (gSettings.reportformat == kFormatPdf) return;'
  'if (r->AnalysisMode == kAnalysisModeStreaming) r->ignorecase = 1;'
  'return e->kind == kKindLiveAudio;'
  'if (IsPageEventCode(code)) ++pages;'
  'if (layout->valueKind == kValuePlayTimePerHit) Clock();'
  'if (ServerKind == kServerFirewall && code == 0) Up();'
  'if (mode == kMultiReportTopFolder && count == 3) Split();'
  'if (GetProcessStatus() != kStatusOk) Stop();'
  'if (models == 3 || modes > 2 || kinder < 1) Other();'
  'Field<&DomainStats::serverKind>(342, FieldWidth::k16),'
  '// a mode == 3 told in a comment'
)

for line in "${bare[@]}"; do
  rm -rf "$work/src" && mkdir -p "$work/src"
  printf 'void f() {\n  %s\n}\n' "$line" > "$work/src/planted.cpp"
  if "$check" "$work/src" > "$work/out" 2>&1; then
    echo "codes_check_test: not refused: $line" >&2
    exit 1
  fi
  grep -q 'planted.cpp:2:' "$work/out" || { echo "codes_check_test: line not named: $(cat "$work/out")" >&2; exit 1; }
done

rm -rf "$work/src" && mkdir -p "$work/src"
printf '%s\n' "${named[@]}" > "$work/src/named.h"
"$check" "$work/src" > "$work/out" 2>&1 || { echo "codes_check_test: names refused: $(cat "$work/out")" >&2; exit 1; }
echo "codes check: every planted bare code refused, names pass"
