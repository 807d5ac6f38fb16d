#!/usr/bin/env bash
# Runs the benchmarks beside reference tools doing the same work on the same
# files and prints the ratios (ours / reference; below 1 is faster).
# Usage: bench/compare.sh [build folder]   (default: build/release)
set -euo pipefail
BUILD=${1:-build/release}
BIN=$BUILD/bin
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

now() { date +%s.%N; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

# --- documents ----------------------------------------------------------------
# Composing a 20-page PDF from 20 JPEG files at quality 85: load each file,
# encode it at that quality, write the document. Reference: djpeg, cjpeg
# -quality 85, then img2pdf.
if [ -x "$BIN/document_bench" ] && command -v djpeg >/dev/null && command -v cjpeg >/dev/null \
   && command -v img2pdf >/dev/null; then
  QUALITY=85
  "$BIN/document_bench" make-pages "$WORK/pages" 20
  best_ours=; best_ref=
  for run in 1 2 3; do
    start=$(now)
    "$BIN/document_bench" compose "$WORK/ours.pdf" $QUALITY "$WORK"/pages/page-*.jpg > "$WORK/ours.txt"
    ours=$(awk -v s="$start" -v e="$(now)" 'BEGIN { print e - s }')
    start=$(now)
    mkdir -p "$WORK/ref"
    for f in "$WORK"/pages/page-*.jpg; do
      djpeg "$f" | cjpeg -quality $QUALITY > "$WORK/ref/$(basename "$f")"
    done
    img2pdf "$WORK"/ref/page-*.jpg -o "$WORK/ref.pdf"
    ref=$(awk -v s="$start" -v e="$(now)" 'BEGIN { print e - s }')
    if awk -v a="$ours" -v b="${best_ours:-1e9}" 'BEGIN { exit !(a < b) }'; then
      best_ours=$ours
      cp "$WORK/ours.txt" "$WORK/best.txt"  # the step times of the fastest run
    fi
    best_ref=$(awk -v a="$ref" -v b="${best_ref:-1e9}" 'BEGIN { print (a < b ? a : b) }')
  done
  read -r _ _ load _ encode _ write < "$WORK/best.txt"
  echo "document: 20-page PDF at quality $QUALITY: ours ${best_ours}s, djpeg+cjpeg+img2pdf ${best_ref}s," \
       "ratio $(ratio "$best_ours" "$best_ref") (aim <= 1.2)"
  echo "document: PDF writer share of the composition: $(awk -v w="$write" -v l="$load" -v e="$encode" \
       'BEGIN { printf "%.2f%%", 100 * w / (w + l + e) }') (aim < 5%)"
  "$BIN/document_bench" --benchmark_filter=BM_DetectAndDeskew8MP 2>/dev/null | grep BM_ \
    | awk '{ print "document: detection + deskew of an 8-megapixel frame: " $2 " " $3 }'
else
  echo "document: skipped (document_bench, djpeg, cjpeg or img2pdf missing)"
fi
