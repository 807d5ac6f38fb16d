#!/usr/bin/env bash
# Runs the benchmarks beside reference tools doing the same work on the same
# files and prints the ratios (ours / reference; below 1 is faster). Where a
# reference is a whole process that reads and writes files, ours is one too.
# Usage: bench/compare.sh [build folder]   (default: build/release)
set -euo pipefail
BUILD=${1:-build/release}
BIN=$BUILD/bin
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

now() { date +%s.%N; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

# --- documents ----------------------------------------------------------------
# Composing a 20-page PDF from 20 JPEG files at quality 85. Ours, one process:
# load each file, add it as a page at that quality (the document encodes it),
# write the document. Reference, the same work in two processes:
# jpeg_reencode (a small C program on libjpeg-turbo, built beside the
# benchmarks) decodes each file and encodes it again at that quality, then
# img2pdf wraps the 20 JPEGs into a PDF. Then ours against jpeg_reencode
# alone: what the PDF costs beyond the bare re-encode. Best of three each.
# The writer's share is what the composition costs beyond loading and
# encoding alone (document_bench encode: the same work into memory, best of
# three too).
if [ -x "$BIN/document_bench" ] && [ -x "$BIN/jpeg_reencode" ] && command -v img2pdf >/dev/null; then
  QUALITY=85
  "$BIN/document_bench" make-pages "$WORK/pages" 20
  best_ours=; best_ref=; best_bare=; best_encode=
  for run in 1 2 3; do
    start=$(now)
    "$BIN/document_bench" compose "$WORK/ours.pdf" $QUALITY "$WORK"/pages/page-*.jpg > "$WORK/ours.txt"
    ours=$(awk -v s="$start" -v e="$(now)" 'BEGIN { print e - s }')
    rm -rf "$WORK/ref" && mkdir -p "$WORK/ref"
    start=$(now)
    "$BIN/jpeg_reencode" $QUALITY "$WORK/ref" "$WORK"/pages/page-*.jpg
    bare=$(awk -v s="$start" -v e="$(now)" 'BEGIN { print e - s }')
    img2pdf "$WORK"/ref/page-*.jpg -o "$WORK/ref.pdf"
    ref=$(awk -v s="$start" -v e="$(now)" 'BEGIN { print e - s }')
    "$BIN/document_bench" encode $QUALITY "$WORK"/pages/page-*.jpg > "$WORK/encode.txt"
    if awk -v a="$ours" -v b="${best_ours:-1e9}" 'BEGIN { exit !(a < b) }'; then
      best_ours=$ours
      cp "$WORK/ours.txt" "$WORK/best.txt"  # the step times of the fastest run
    fi
    read -r _ _ _ _ encode < "$WORK/encode.txt"
    best_encode=$(awk -v a="$encode" -v b="${best_encode:-1e9}" 'BEGIN { print (a < b ? a : b) }')
    best_ref=$(awk -v a="$ref" -v b="${best_ref:-1e9}" 'BEGIN { print (a < b ? a : b) }')
    best_bare=$(awk -v a="$bare" -v b="${best_bare:-1e9}" 'BEGIN { print (a < b ? a : b) }')
  done
  read -r _ _ load _ pages _ finish < "$WORK/best.txt"
  echo "document: 20-page PDF at quality $QUALITY: ours ${best_ours}s, jpeg_reencode + img2pdf ${best_ref}s," \
       "ratio $(ratio "$best_ours" "$best_ref") (aim <= 1.2)"
  echo "document: 20-page PDF against the bare re-encode (jpeg_reencode alone): ours ${best_ours}s," \
       "reference ${best_bare}s, ratio $(ratio "$best_ours" "$best_bare") (aim <= 1.1)"
  echo "document: PDF writer share of the composition: $(awk -v l="$load" -v p="$pages" -v f="$finish" \
       -v e="$best_encode" 'BEGIN { w = p + f - e; if (w < 0) w = 0; printf "%.2f%%", 100 * w / (l + p + f) }') (aim < 5%)"
  "$BIN/document_bench" --benchmark_filter=BM_DetectAndDeskew8MP 2>/dev/null | grep BM_ \
    | awk '{ print "document: detection + deskew of an 8-megapixel frame: " $2 " " $3 }'
  # Detection + deskew against a bare OpenCV pipeline on the same pixels,
  # both timed in turns in one program.
  "$BIN/document_bench" --benchmark_filter=BM_DetectAndDeskewVsBareOpenCv8MP 2>/dev/null | grep -o 'bare_ms=.*' \
    | tr '=' ' ' | awk '{ printf "document: detection + deskew %.1f ms, bare OpenCV pipeline %.1f ms, ratio %.2f (aim <= 1.2)\n", $4, $2, $6 }'
else
  echo "document: skipped (document_bench, jpeg_reencode or img2pdf missing)"
fi
# --- image codecs and pixel operations ---------------------------------------
# A 13-megapixel camera frame converted file to file by whole processes, run
# five times in turns; medians of the wall time and of the peak resident
# memory (/usr/bin/time -v):
#   JPEG to BMP:             tq_convert (through the public header) | djpeg -bmp
#   BMP to JPEG, quality 90: tq_convert                             | cjpeg -quality 90
# tq_convert replaces its output safely: it writes a temporary file, flushes
# it to the disk (fsync) and renames it over; djpeg and cjpeg only write. So
# each tool is also timed followed by `sync <its output>`, which flushes the
# same file: that pair does the same work as ours.
# Our pictures ask the kernel for huge pages (madvise), the tools' buffers do
# not; on a virtual machine a first touch of a 4 KiB page is dear, so much of
# the lead comes from that alone. The tools are therefore also run with their
# allocator asking for huge pages too (GLIBC_TUNABLES=glibc.malloc.hugetlb=1):
# the "on equal footing" lines.
# Then the weight of loading the SDK: a 16 x 16 JPEG converted to BMP, peak
# resident memory and the shared objects loaded (LD_DEBUG=files), beside
# djpeg; and our in-process figures from image_codec_bench, for what they
# are: an image in memory to JPEG bytes and back, no files, no process start.
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) }'; }
# timed_run <name> <command...>: one run; appends "<wall ms> <peak KB> <CPU ms>" to
# $WORK/<name>.runs. The CPU time (user + system) is the steadier figure on a
# loaded machine; it leaves out waiting for the disk.
timed_run() {
  local name=$1 start
  shift
  start=$(now)
  /usr/bin/time -v -o "$WORK/time.txt" "$@" >/dev/null 2>&1
  echo "$(awk -v s="$start" -v e="$(now)" 'BEGIN { printf "%.1f", (e - s) * 1000 }')" \
       "$(awk -F': ' '/Maximum resident set size/ { print $2 }' "$WORK/time.txt")" \
       "$(awk -F': ' '/User time|System time/ { cpu += $2 } END { printf "%.0f", cpu * 1000 }' "$WORK/time.txt")" \
       >> "$WORK/$name.runs"
}
# figures <name>: "<median wall ms> <median peak KB> <median CPU ms>" of its runs.
figures() {
  local column
  for column in 1 2 3; do awk -v c=$column '{ print $c }' "$WORK/$1.runs" | median; done | xargs
}
if [ -x "$BIN/image_codec_bench" ] && [ -x "$BIN/tq_convert" ] && [ -x /usr/bin/time ] \
   && command -v djpeg >/dev/null && command -v cjpeg >/dev/null; then
  ENCODE_QUALITY=90
  "$BIN/image_codec_bench" --write-samples "$WORK"
  for run in 1 2 3 4 5; do
    timed_run ours_dec "$BIN/tq_convert" "$WORK/frame.jpg" "$WORK/ours.bmp"
    timed_run djpeg djpeg -bmp -outfile "$WORK/ref.bmp" "$WORK/frame.jpg"
    timed_run djpeg_sync sh -c 'djpeg -bmp -outfile "$1" "$2" && sync "$1"' _ "$WORK/ref.bmp" "$WORK/frame.jpg"
    timed_run djpeg_huge_sync env GLIBC_TUNABLES=glibc.malloc.hugetlb=1 sh -c \
      'djpeg -bmp -outfile "$1" "$2" && sync "$1"' _ "$WORK/ref.bmp" "$WORK/frame.jpg"
    timed_run ours_enc "$BIN/tq_convert" "$WORK/frame.bmp" "$WORK/ours.jpg" $ENCODE_QUALITY
    timed_run cjpeg cjpeg -quality $ENCODE_QUALITY -outfile "$WORK/ref.jpg" "$WORK/frame.bmp"
    timed_run cjpeg_sync sh -c 'cjpeg -quality "$1" -outfile "$2" "$3" && sync "$2"' _ $ENCODE_QUALITY \
      "$WORK/ref.jpg" "$WORK/frame.bmp"
    timed_run cjpeg_huge_sync env GLIBC_TUNABLES=glibc.malloc.hugetlb=1 sh -c \
      'cjpeg -quality "$1" -outfile "$2" "$3" && sync "$2"' _ $ENCODE_QUALITY "$WORK/ref.jpg" "$WORK/frame.bmp"
  done
  read -r ours_dec_ms ours_dec_kb ours_dec_cpu < <(figures ours_dec)
  read -r djpeg_ms djpeg_kb djpeg_cpu < <(figures djpeg)
  read -r djpeg_sync_ms _ _ < <(figures djpeg_sync)
  read -r djpeg_huge_ms _ djpeg_huge_cpu < <(figures djpeg_huge_sync)
  read -r ours_enc_ms ours_enc_kb ours_enc_cpu < <(figures ours_enc)
  read -r cjpeg_ms cjpeg_kb cjpeg_cpu < <(figures cjpeg)
  read -r cjpeg_sync_ms _ _ < <(figures cjpeg_sync)
  read -r cjpeg_huge_ms _ cjpeg_huge_cpu < <(figures cjpeg_huge_sync)
  echo "image: 13 MP JPEG to BMP, whole processes: ours ${ours_dec_ms} ms, djpeg -bmp + sync ${djpeg_sync_ms} ms," \
       "ratio $(ratio "$ours_dec_ms" "$djpeg_sync_ms") (aim <= 1.1); djpeg -bmp alone ${djpeg_ms} ms," \
       "ratio $(ratio "$ours_dec_ms" "$djpeg_ms"); CPU ours ${ours_dec_cpu} ms, djpeg ${djpeg_cpu} ms," \
       "ratio $(ratio "$ours_dec_cpu" "$djpeg_cpu")"
  echo "image: 13 MP JPEG to BMP on equal footing (djpeg asking for huge pages too): ours ${ours_dec_ms} ms," \
       "djpeg -bmp + sync ${djpeg_huge_ms} ms, ratio $(ratio "$ours_dec_ms" "$djpeg_huge_ms");" \
       "CPU ours ${ours_dec_cpu} ms, djpeg ${djpeg_huge_cpu} ms, ratio $(ratio "$ours_dec_cpu" "$djpeg_huge_cpu")"
  echo "image: 13 MP JPEG to BMP peak memory: ours ${ours_dec_kb} KB, djpeg ${djpeg_kb} KB," \
       "ratio $(ratio "$ours_dec_kb" "$djpeg_kb") (aim <= 1.3)"
  echo "image: 13 MP BMP to JPEG at quality $ENCODE_QUALITY, whole processes: ours ${ours_enc_ms} ms," \
       "cjpeg + sync ${cjpeg_sync_ms} ms, ratio $(ratio "$ours_enc_ms" "$cjpeg_sync_ms") (aim <= 1.1);" \
       "cjpeg alone ${cjpeg_ms} ms, ratio $(ratio "$ours_enc_ms" "$cjpeg_ms"); CPU ours ${ours_enc_cpu} ms," \
       "cjpeg ${cjpeg_cpu} ms, ratio $(ratio "$ours_enc_cpu" "$cjpeg_cpu")"
  echo "image: 13 MP BMP to JPEG on equal footing (cjpeg asking for huge pages too): ours ${ours_enc_ms} ms," \
       "cjpeg + sync ${cjpeg_huge_ms} ms, ratio $(ratio "$ours_enc_ms" "$cjpeg_huge_ms");" \
       "CPU ours ${ours_enc_cpu} ms, cjpeg ${cjpeg_huge_cpu} ms, ratio $(ratio "$ours_enc_cpu" "$cjpeg_huge_cpu")"
  echo "image: 13 MP BMP to JPEG peak memory: ours ${ours_enc_kb} KB, cjpeg ${cjpeg_kb} KB," \
       "ratio $(ratio "$ours_enc_kb" "$cjpeg_kb") (aim <= 1.5)"
  # The weight of the SDK in a process that converts a tiny picture.
  { printf 'P6\n16 16\n255\n'; head -c 768 /dev/urandom; } | cjpeg -outfile "$WORK/tiny.jpg"
  for run in 1 2 3 4 5; do
    timed_run tiny "$BIN/tq_convert" "$WORK/tiny.jpg" "$WORK/tiny.bmp"
    timed_run tiny_djpeg djpeg -bmp -outfile "$WORK/tiny-ref.bmp" "$WORK/tiny.jpg"
  done
  read -r tiny_ms tiny_kb _ < <(figures tiny)
  read -r tiny_djpeg_ms tiny_djpeg_kb _ < <(figures tiny_djpeg)
  objects() { LD_DEBUG=files "$@" 2>&1 >/dev/null | grep -c 'calling init:'; }
  echo "image: loading the SDK, a tiny JPEG to BMP: ours ${tiny_kb} KB peak, $(objects "$BIN/tq_convert" \
       "$WORK/tiny.jpg" "$WORK/tiny.bmp") shared objects, ${tiny_ms} ms; djpeg ${tiny_djpeg_kb} KB," \
       "$(objects djpeg -bmp -outfile "$WORK/tiny-ref.bmp" "$WORK/tiny.jpg") shared objects, ${tiny_djpeg_ms} ms" \
       "(aim <= 15 MB and 40 objects)"
  "$BIN/image_codec_bench" --benchmark_format=csv 2>/dev/null | grep '^"BM_' > "$WORK/codec.csv"
  ms_of() { awk -F, -v name="$1" 'index($1, name) { print $3 }' "$WORK/codec.csv"; }
  echo "image: in process, no files: JPEG encode 13 MP $(ms_of BM_JpegEncode13MP) ms," \
       "decode to a new image $(ms_of BM_JpegDecode13MP) ms, into a frame buffer $(ms_of BM_JpegDecodeInto13MP) ms"
else
  echo "image: codecs skipped (image_codec_bench, tq_convert, /usr/bin/time, djpeg or cjpeg missing)"
fi
if [ -x "$BIN/image_ops_bench" ]; then
  "$BIN/image_ops_bench" --benchmark_format=csv 2>/dev/null | grep '^"BM_' \
    | awk -F, '{ name = $1; gsub(/"/, "", name); sub(/\/1$/, " colour", name); sub(/\/2$/, " grey", name);
                 sub(/^BM_/, "", name); printf "image: %-22s %.2f ms per megapixel\n", name, $3 / $NF }'
else
  echo "image: pixel operations skipped (image_ops_bench missing)"
fi
# --- fingerprints: 1:N search ---------------------------------------------------
# A probe that matches nothing, so every pass runs, over 100,000 templates: on
# the calling thread alone and on every core, and the exhaustive loop of full
# 1:1 decisions it stands in for (per template, on one thread). Then the same
# search with the process held to CPUs by taskset: on one CPU (the calling
# thread alone) against six allowed CPUs (as many threads as the search
# chooses), and the speed-up between them.
if [ -x "$BIN/fpalg_match_bench" ]; then
  "$BIN/fpalg_match_bench" --benchmark_filter='BM_Search/n:100000/genuine:0|BM_ExhaustiveDecisions' \
    --benchmark_format=csv 2>/dev/null | grep '^"BM_' > "$WORK/search.csv"
  search_ms() { awk -F, -v name="$1" 'index($1, name) { print $3 }' "$WORK/search.csv"; }
  one=$(search_ms "threads:1/"); all=$(search_ms "threads:0/")
  exhaustive_us=$(awk -F, '/BM_ExhaustiveDecisions/ { print $3 * 1000 / 10000 }' "$WORK/search.csv")
  echo "fpalg: 1:N search of 100,000 templates, no match: one thread ${one} ms, $(nproc) cores ${all} ms (aim < 150 ms on 8)"
  echo "fpalg: per template: one thread $(awk -v t="$one" 'BEGIN { printf "%.2f", t * 1000 / 100000 }') us," \
       "exhaustive 1:1 ${exhaustive_us} us, ratio search / exhaustive $(ratio "$(awk -v t="$one" 'BEGIN { print t * 1000 / 100000 }')" "$exhaustive_us")" \
       "(on every core $(ratio "$(awk -v t="$all" 'BEGIN { print t * 1000 / 100000 }')" "$exhaustive_us"))"
  if command -v taskset >/dev/null && [ "$(nproc)" -ge 8 ]; then
    pinned_ms() {  # <CPU list> <threads argument>
      taskset -c "$1" "$BIN/fpalg_match_bench" --benchmark_filter="BM_Search/n:100000/genuine:0/threads:$2/" \
        --benchmark_format=csv 2>/dev/null | awk -F, '/^"BM_/ { print $3 }'
    }
    on_one=$(pinned_ms 2 1); on_six=$(pinned_ms 2-7 0)
    echo "fpalg: 1:N search of 100,000 templates under taskset: one CPU ${on_one} ms, 6 allowed CPUs ${on_six} ms," \
         "speed-up $(ratio "$on_one" "$on_six") (aim >= 5)"
  else
    echo "fpalg: search on 6 allowed CPUs skipped (taskset missing or fewer than 8 CPUs)"
  fi
else
  echo "fpalg: search skipped (fpalg_match_bench missing)"
fi

# --- capture ------------------------------------------------------------------
# A camera frame into the SDK's bottom-up B, G, R image, ours and the peer in
# turns in one loop on the same frames (medians over the iterations, then
# over three repetitions; wall and process CPU time): YUY2
# against OpenCV's cvtColor(COLOR_YUV2BGR_YUY2) then flip; MJPG against
# libjpeg-turbo's tjDecompress2 writing the rows bottom-up itself. Then the
# stream path's own cost: frames delivered to the callback through the
# streaming thread against our conversion alone.
# Prints the named counter of a benchmark's median row from Google
# Benchmark's CSV ($1: CSV file, $2: benchmark name, $3: counter).
counter_of() {
  awk -F, -v name="\"$2_median\"" -v counter="$3" '
    NR == 1 { for (i = 1; i <= NF; ++i) { h = $i; gsub(/"/, "", h); if (h == counter) column = i }; next }
    $1 == name && column { printf "%.2f\n", $column }' "$1"
}
if [ -x "$BIN/capture_bench" ]; then
  "$BIN/capture_bench" --benchmark_filter=BM_VsPeer --benchmark_repetitions=3 --benchmark_report_aggregates_only=true \
    --benchmark_format=csv 2>/dev/null | sed -n '/^name,/,$p' > "$WORK/peer.csv"
  for case in Yuy2_1080p Yuy2_8MP Mjpg_1080p Mjpg_8MP; do
    name="BM_VsPeer$case/min_time:1.000/real_time"
    case $case in
      Yuy2*) peer="OpenCV cvtColor + flip" ;;
      *) peer="libjpeg-turbo decode bottom-up" ;;
    esac
    of() { counter_of "$WORK/peer.csv" "$name" "$1"; }
    echo "capture: $case frame to bottom-up BGR: ours $(of ours_ms) ms, $peer $(of peer_ms) ms," \
         "ratio $(of ratio) (aim <= 1.2); CPU time ours $(of ours_cpu_ms) ms, peer $(of peer_cpu_ms) ms," \
         "ratio $(of cpu_ratio)"
  done
  "$BIN/capture_bench" --benchmark_filter='BM_(Bare|Stream)' --benchmark_format=csv 2>/dev/null | grep '^"BM_' \
    > "$WORK/capture.csv"
  ms_of_capture() { awk -F, -v name="$1" 'index($1, name "/") { print $3 }' "$WORK/capture.csv"; }
  for case in Yuy2_1080p Yuy2_8MP Mjpg_1080p Mjpg_8MP; do
    bare=$(ms_of_capture "BM_Bare$case"); stream=$(ms_of_capture "BM_Stream$case")
    echo "capture: $case through the stream path ${stream} ms per frame, our conversion alone ${bare} ms," \
         "stream overhead ratio $(ratio "$stream" "$bare")"
  done
else
  echo "capture: skipped (capture_bench missing)"
fi

# --- viewer ---------------------------------------------------------------------
# An 8-megapixel frame written to the viewer, composed (copy, grey mode, a
# text watermark) and painted into a 1280 x 960 window, against a bare Qt
# pipeline in the same loop: the frame as a QImage converted to grey, drawn
# scaled to the window by QPainter (bilinear), the same text over it.
# Medians over the iterations, then over three repetitions; wall and process
# CPU time.
if [ -x "$BIN/viewer_bench" ]; then
  "$BIN/viewer_bench" --benchmark_filter=BM_ComposeAndPaint8MP \
    --benchmark_repetitions=3 --benchmark_report_aggregates_only=true --benchmark_format=csv 2>/dev/null \
    | sed -n '/^name,/,$p' > "$WORK/viewer.csv"
  name="BM_ComposeAndPaint8MP/min_time:2.000/real_time"
  of() { counter_of "$WORK/viewer.csv" "$name" "$1"; }
  echo "viewer: 8 MP frame composed and painted into 1280x960, grey, text watermark: ours $(of viewer_ms) ms," \
       "bare Qt pipeline (QImage to grey, QPainter bilinear scaled draw and text) $(of qt_ms) ms," \
       "ratio $(of ratio) (aim <= 1.0); CPU time ours $(of viewer_cpu_ms) ms, Qt $(of qt_cpu_ms) ms, ratio $(of cpu_ratio)"
else
  echo "viewer: skipped (viewer_bench missing)"
fi

# --- thumbnail strip ----------------------------------------------------------
# A folder of 200 JPEG photos of 13 MP shown as tiles: until the first tile
# and until every tile has its picture. Each tile's picture is the photo
# decoded at 1/8 of its size (the smallest scale that still covers a tile)
# and scaled down to the tile, on one loader thread. Reference: djpeg
# decoding the same files at the same 1/8 scale (-scale 1/8), one after the
# other.
if [ -x "$BIN/thumbnail_bench" ] && command -v djpeg >/dev/null; then
  "$BIN/thumbnail_bench" --write-folder "$WORK/photos" 200
  read -r add_ms first_ms all_ms < <("$BIN/thumbnail_bench" --show "$WORK/photos" 2>/dev/null)
  start=$(now)
  for f in "$WORK"/photos/*.jpg; do djpeg -scale 1/8 -outfile /dev/null "$f"; done
  djpeg_ms=$(awk -v s="$start" -v e="$(now)" 'BEGIN { print (e - s) * 1000 }')
  echo "thumbnail: 200 photos of 13 MP as tiles: adding ${add_ms} ms, first tile ${first_ms} ms, all ${all_ms} ms;" \
       "djpeg -scale 1/8 ${djpeg_ms} ms, ratio $(ratio "$all_ms" "$djpeg_ms")"
  rm -rf "$WORK/photos"
else
  echo "thumbnail: skipped (thumbnail_bench or djpeg missing)"
fi
# --- thumbnail commands ------------------------------------------------------
# Turning a 13-megapixel JPEG a quarter turn in place, ten times, each a whole
# process: ours (lossless, written to a temporary file, synced and renamed over)
# against jpegtran -perfect writing a copy that is then moved over.
if [ -x "$BIN/thumb_commands_bench" ] && command -v jpegtran >/dev/null; then
  "$BIN/thumb_commands_bench" --write "$WORK/turn.jpg" 4160 3120
  start=$(now)
  for i in 1 2 3 4 5 6 7 8 9 10; do "$BIN/thumb_commands_bench" --turn "$WORK/turn.jpg"; done
  ours_ms=$(awk -v s="$start" -v e="$(now)" 'BEGIN { print (e - s) * 100 }')
  start=$(now)
  for i in 1 2 3 4 5 6 7 8 9 10; do
    jpegtran -rotate 90 -perfect -copy all -outfile "$WORK/turn.tmp" "$WORK/turn.jpg" && mv "$WORK/turn.tmp" "$WORK/turn.jpg"
  done
  ref_ms=$(awk -v s="$start" -v e="$(now)" 'BEGIN { print (e - s) * 100 }')
  echo "thumb commands: turning a 13 MP JPEG in place: ${ours_ms} ms, jpegtran ${ref_ms} ms," \
       "ratio $(ratio "$ours_ms" "$ref_ms")"
else
  echo "thumb commands: skipped (thumb_commands_bench or jpegtran missing)"
fi
# --- barcodes -------------------------------------------------------------------
# A 5-megapixel frame with a QR code and a Code 128: the barcode manager
# (colour and grey frame to info object) against the engine's reader called
# directly on the grey pixels.
if [ -x "$BIN/barcode_bench" ]; then
  out=$("$BIN/barcode_bench" --benchmark_repetitions=3 --benchmark_report_aggregates_only=true 2>/dev/null)
  colour=$(echo "$out" | awk '$1 ~ /BM_SdkDecode5MP\/1_median/ { print $2 }')
  grey=$(echo "$out" | awk '$1 ~ /BM_SdkDecode5MP\/2_median/ { print $2 }')
  direct=$(echo "$out" | awk '$1 ~ /BM_EngineDirect5MP_median/ { print $2 }')
  echo "barcode: 5-megapixel frame, two codes: colour ${colour} ms, grey ${grey} ms, engine direct ${direct} ms," \
       "ratios $(ratio "$colour" "$direct") (aim <= 1.1) and $(ratio "$grey" "$direct") (aim <= 1.05)"
else
  echo "barcode: skipped (barcode_bench missing)"
fi

# --- text OCR under load -----------------------------------------------------
# A 1400 x 500 page of text read twice in a fresh process (the first read
# starts the engine), quiet and then with one spinning thread per core
# started by the benchmark: medians of three, wall and CPU time of the whole
# reading process. The ratios are busy / quiet, the larger of the two reads.
if [ -x "$BIN/ocr_bench" ]; then
  "$BIN/ocr_bench" --benchmark_format=csv 2>/dev/null | sed -n '/^name,/,$p' > "$WORK/ocr.csv"
  of() {
    awk -F, -v counter="$1" '
      NR == 1 { for (i = 1; i <= NF; ++i) { h = $i; gsub(/"/, "", h); if (h == counter) column = i }; next }
      /BM_FirstAndSecondReadQuietAndBusy/ && column { v = $column; gsub(/"/, "", v); print v }' "$WORK/ocr.csv"
  }
  ms() { awk -v v="$(of "$1")" 'BEGIN { printf "%.0f ms", v }'; }
  larger() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", (a > b ? a : b) }'; }
  if [ -n "$(of quiet_first_ms)" ]; then
    echo "ocr: 1400x500 page, first read quiet $(ms quiet_first_ms) (CPU $(ms quiet_first_cpu_ms))," \
         "busy $(ms busy_first_ms) (CPU $(ms busy_first_cpu_ms)); second read quiet $(ms quiet_second_ms)" \
         "(CPU $(ms quiet_second_cpu_ms)), busy $(ms busy_second_ms) (CPU $(ms busy_second_cpu_ms));" \
         "busy/quiet wall $(larger "$(of first_wall_ratio)" "$(of second_wall_ratio)") (aim <= 3)," \
         "CPU $(larger "$(of first_cpu_ratio)" "$(of second_cpu_ratio)") (aim <= 1.5)"
  else
    echo "ocr: no figures ($(of error_message))"
  fi
else
  echo "ocr: skipped (ocr_bench missing)"
fi

# --- framed TCP -----------------------------------------------------------------
# The SDK's client and server against a plain loopback socket pair doing the
# same framing inside the benchmark: round trips per second and throughput,
# ours / plain (above 1 is faster here; aim >= 0.8).
if [ -x "$BIN/net_bench" ]; then
  "$BIN/net_bench" --benchmark_format=csv --benchmark_repetitions=3 --benchmark_report_aggregates_only=true \
      2>/dev/null | grep '_median"' > "$WORK/net.csv"
  # real time per iteration: the same work on both sides, so plain / ours is
  # the rate ratio.
  time_of() { awk -F, -v name="$1" 'index($1, name "/real_time_median") { print $3 }' "$WORK/net.csv"; }
  for test in RoundTrip Throughput; do
    for size in 64 4096 65536 1048576; do
      ours=$(time_of "BM_$test<SdkPair>/$size"); plain=$(time_of "BM_$test<PlainPair>/$size")
      [ -n "$ours" ] && [ -n "$plain" ] || continue
      echo "net: $test of $size-byte messages: ours / plain socket pair $(ratio "$plain" "$ours") (aim >= 0.8)"
    done
  done
else
  echo "net: framed TCP skipped (net_bench missing)"
fi

# --- recorder -----------------------------------------------------------------
# 10 seconds of 1920x1080 at 30 fps with 44.1 kHz stereo sound into an MP4
# (H.264 and AAC, the container's default codecs): the recorder's time
# against ffmpeg encoding the same raw frames and sound with the same codecs,
# bit rates and group of pictures. Best of three each.
if [ -x "$BIN/recorder_bench" ] && command -v ffmpeg >/dev/null; then
  SECONDS_RECORDED=10
  "$BIN/recorder_bench" audio "$WORK/sound.raw" $SECONDS_RECORDED
  bitrate=$("$BIN/recorder_bench" bitrate)
  best_ours=1e9; best_ref=1e9
  for run in 1 2 3; do
    ours=$("$BIN/recorder_bench" record "$WORK/ours.mp4" $SECONDS_RECORDED)
    best_ours=$(awk -v a="$ours" -v b="$best_ours" 'BEGIN { print (a < b ? a : b) }')
    start=$(now)
    "$BIN/recorder_bench" frames $((SECONDS_RECORDED * 30)) \
      | ffmpeg -v error -y -f rawvideo -pix_fmt bgr24 -s 1920x1080 -r 30 -i - \
               -f s16le -ar 44100 -ac 2 -i "$WORK/sound.raw" \
               -c:v libx264 -b:v "$bitrate" -g 12 -pix_fmt yuv420p -sws_flags bicubic \
               -c:a aac -b:a 64000 "$WORK/ref.mp4"
    ref=$(awk -v s="$start" -v e="$(now)" 'BEGIN { print e - s }')
    best_ref=$(awk -v a="$ref" -v b="$best_ref" 'BEGIN { print (a < b ? a : b) }')
  done
  echo "recorder: ${SECONDS_RECORDED} s of 1080p30 with sound to MP4: ours ${best_ours}s, ffmpeg ${best_ref}s," \
       "ratio $(ratio "$best_ours" "$best_ref") (aim <= 1.1)"
else
  echo "recorder: skipped (recorder_bench or ffmpeg missing)"
fi
