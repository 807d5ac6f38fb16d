#!/usr/bin/env bash
# Runs the benchmarks beside reference tools doing the same work on the same
# files and prints the ratios (ours / reference; below 1 is faster). Where a
# reference is a whole process that reads and writes files, ours is one too.
# Usage: bench/compare.sh [build folder [section...]]   (default: build/release,
# every section: documents image image_ops fpalg capture viewer thumbnail
# thumb_commands barcode ocr net recorder)
#
# Each section runs on its own: one that cannot run says what it misses, and
# one that fails says why (the command, how it ended and the last lines it
# wrote to standard error); the next section runs all the same.
set -uo pipefail
BUILD=${1:-build/release}
shift || true
BIN=$BUILD/bin
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

now() { date +%s.%N; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b == 0) print "n/a"; else printf "%.2f", a / b }'; }

# The machine may be shared: every figure below says the load average (1, 5
# and 15 minutes) when its runs started, and where runs are repeated the
# spread of them, min/median/max, with ours and the reference taking turns,
# so that a busy spell slows both alike. Ratios of such runs are the per-run
# ratios' min/median/max.
load_average() { cut -d' ' -f1-3 /proc/loadavg; }
# The CPUs this run may use (its affinity mask, as taskset sets it), one
# number a line in rising order.
allowed_cpus() {
  awk '/^Cpus_allowed_list:/ { print $2 }' /proc/self/status | tr ',' '\n' \
    | awk -F- 'NF == 2 { for (c = $1; c <= $2; ++c) print c; next } NF == 1 && $1 != "" { print $1 }'
}
ALLOWED=$(allowed_cpus | paste -sd, -)
echo "compare: $(date -u '+%Y-%m-%d %H:%M UTC') on $(nproc) of $(nproc --all) CPUs (allowed: ${ALLOWED:-unknown})," \
     "load average $(load_average)"
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) }'; }
# spread_of <printf format>: "min/median/max" of the numbers on standard input.
spread_of() {
  sort -g | awk -v f="$1" '{ v[NR] = $1 }
    END { m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2; printf f "/" f "/" f, v[1], m, v[NR] }'
}

# --- how a section runs and says why it stopped --------------------------------
# A section is a function run in a subshell of its own that stops at its
# first failing command (errexit); its standard error goes to
# $WORK/<section>.err. LOAD is the load average when the section's last
# benchmark started.
SECTION=
SECTION_DEPTH=0
LOAD=

# The last lines of a command's standard error (or output), on one line:
# ": <line> | <line>", or nothing. Google Benchmark's account of the machine
# is left out.
last_words() {
  [ -s "$1" ] || return 0
  local words
  words=$(grep -avE '^(Running |Run on |CPU Caches:|  L[0-9] |Load Average:|\*\*\*WARNING\*\*\*|[0-9]{4}-[0-9]{2}-[0-9]{2}T|[[:space:]]*$)' "$1" \
          | tail -n 3 | cut -c1-300 | paste -sd'|' - | sed 's/|/ | /g')
  [ -z "$words" ] || echo ": $words"
}
# How a command ended, from its exit status.
ending() {
  if [ "$1" -gt 128 ] && [ "$1" -lt 192 ]; then
    echo "signal $(($1 - 128)) (SIG$(kill -l $(($1 - 128)) 2>/dev/null || echo '?'))"
  else
    echo "exit code $1"
  fi
}
# give_up <reason>: says why the section stops, and stops it.
give_up() {
  echo "$SECTION: stopped: $*"
  exit 1
}
# The trap on any other failing command of a section (not those inside a
# command substitution, whose output is a figure).
section_failed() {  # <status> <command> <line>
  [ "$BASH_SUBSHELL" -eq "$SECTION_DEPTH" ] || return 0
  echo "$SECTION: stopped at line $3 of compare.sh: '$2' ended with $(ending "$1")$(last_words "$WORK/$SECTION.err")"
}
run_section() {  # <section> <function>
  (
    set -eE
    SECTION=$1
    SECTION_DEPTH=$BASH_SUBSHELL
    trap 'section_failed $? "$BASH_COMMAND" $LINENO' ERR
    "$2"
  ) 2>"$WORK/$1.err"
}

# require <thing...>: each a program or library in $BIN, or a program on the
# PATH or at an absolute path. Says which are missing and fails when any is.
require() {
  local thing missing=()
  for thing in "$@"; do
    if [ -e "$BIN/$thing" ] || { [ "${thing#/}" != "$thing" ] && [ -x "$thing" ]; } \
       || { [ "${thing#/}" = "$thing" ] && command -v "$thing" >/dev/null; }; then
      continue
    fi
    missing+=("$thing")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "$SECTION: skipped: not found (in $BIN, on the PATH): ${missing[*]}"
  return 1
}

# run_bench <name> <program> <arguments...>: one run of a benchmark program,
# its standard output in $WORK/<name>.txt and its standard error in
# $WORK/<name>.err; LOAD is the load average at its start. A run that fails
# stops the section with its ending and last words; a benchmark in it that
# reported an error is named with the error, and the section goes on.
run_bench() {
  local name=$1 status=0
  shift
  LOAD=$(load_average)
  "$@" >"$WORK/$name.txt" 2>"$WORK/$name.err" || status=$?
  [ "$status" -eq 0 ] || give_up "$(basename "$1") ended with $(ending "$status")$(last_words "$WORK/$name.err")"
  # CSV rows with error_occurred (column 9) true; the console's ERROR OCCURRED.
  awk -F, -v section="$SECTION" -v program="$(basename "$1")" '
    $9 == "true" { name = $1; message = $10; gsub(/"/, "", name); gsub(/"/, "", message)
                   print section ": " program ": " name " reported an error: " message }
    /ERROR OCCURRED/ { print section ": " program ": " $0 }' "$WORK/$name.txt"
}
# The benchmark rows of a CSV run ("BM_..."), header left out.
rows_of() { grep '^"BM_' "$WORK/$1.txt" || true; }

# timed_run <name> <command...>: one run; appends "<wall ms> <peak KB> <CPU ms>" to
# $WORK/<name>.runs and keeps its output in $WORK/<name>.out. The CPU time
# (user + system) is the steadier figure on a loaded machine; it leaves out
# waiting for the disk. A run that fails stops the section.
timed_run() {
  local name=$1 start status=0
  shift
  start=$(now)
  /usr/bin/time -v -o "$WORK/time.txt" "$@" >"$WORK/$name.out" 2>&1 || status=$?
  [ "$status" -eq 0 ] || give_up "run $name ($*) ended with $(ending "$status")$(last_words "$WORK/$name.out")"
  echo "$(awk -v s="$start" -v e="$(now)" 'BEGIN { printf "%.1f", (e - s) * 1000 }')" \
       "$(awk -F': ' '/Maximum resident set size/ { print $2 }' "$WORK/time.txt")" \
       "$(awk -F': ' '/User time|System time/ { cpu += $2 } END { printf "%.0f", cpu * 1000 }' "$WORK/time.txt")" \
       >> "$WORK/$name.runs"
}
column_of() { awk -v c="$2" '{ print $c }' "$WORK/$1.runs"; }
# spread <name> <column: 1 wall ms, 2 peak KB, 3 CPU ms>
spread() { column_of "$1" "$2" | spread_of %.0f; }
# ratio_spread <ours> <reference> <column>: the per-run ratios.
ratio_spread() { paste -d' ' <(column_of "$1" "$3") <(column_of "$2" "$3") | awk '{ print $1 / $2 }' | spread_of %.2f; }
# figures <name>: "<median wall ms> <median peak KB> <median CPU ms>" of its runs.
figures() {
  local column
  for column in 1 2 3; do column_of "$1" $column | median; done | xargs
}
# counter_of <CSV file> <benchmark row name> <counter>: the named counter (or
# column) of that row of Google Benchmark's CSV.
counter_of() {
  awk -F, -v name="\"$2\"" -v counter="$3" '
    /^name,/ { for (i = 1; i <= NF; ++i) { h = $i; gsub(/"/, "", h); if (h == counter) column = i }; next }
    $1 == name && column && $column != "" { printf "%.2f\n", $column }' "$1"
}
# Our programs flush what they write to the disk (fsync) before putting it in
# place; the reference tools only write. Preloaded into them, this library
# fsyncs each file they wrote as they close it: the same durability, paid
# the same way, inside the process.
FSYNC="$BIN/libfsync_on_close.so"
# How a reference tool's allocator is asked for huge pages, as ours are.
HUGE=GLIBC_TUNABLES=glibc.malloc.hugetlb=1
# The three kinds of picture every codec and PDF figure runs on: a 13 MP
# camera frame of a page on a desk, an A4 page at 300 DPI as the document
# module renders them, and a 13 MP picture heavy with sensor noise.
KINDS="camera a4 noisy"
kind_name() {
  case $1 in
    camera) echo "camera frame 4160x3120" ;;
    a4) echo "A4 page 2480x3508" ;;
    *) echo "noisy picture 4160x3120" ;;
  esac
}

# --- documents ----------------------------------------------------------------
# Composing a PDF from JPEG files at quality 85, five runs for each kind of
# picture: 20 A4 pages, or 10 camera frames or noisy pictures (each half as
# large again as a page). Ours, one process: load each file, add it as a page at
# that quality (the document encodes it), write the document and fsync it.
# Reference, the same work in two processes: jpeg_reencode (a small C program
# on libjpeg-turbo, built beside the benchmarks) decodes each file and encodes
# it again at that quality, then img2pdf wraps the JPEGs into a PDF, which
# is fsynced. Then ours against jpeg_reencode alone, its outputs fsynced:
# what the PDF costs beyond the bare re-encode. Like ours, the reference asks
# for huge pages for its pictures (as on the "equal footing" codec lines
# below): without them, first touches of the 4 KiB pages of every page's
# buffer would decide the figure rather than the work. The writer's share
# (A4 pages) is what the composition costs beyond loading and encoding alone
# (document_bench encode: the same work into memory).
section_documents() {
  require document_bench jpeg_reencode libfsync_on_close.so /usr/bin/time img2pdf || return 0
  local QUALITY=85 PDF_RUNS=5 kind pages load a4_load="" run name
  for kind in $KINDS; do
    pages=$([ "$kind" = a4 ] && echo 20 || echo 10)
    "$BIN/document_bench" make-pages "$WORK/pages" "$pages" "$kind"
    load=$(load_average)
    [ "$kind" = a4 ] && a4_load=$load
    for run in $(seq $PDF_RUNS); do
      timed_run "pdf_ours_$kind" "$BIN/document_bench" compose "$WORK/ours.pdf" $QUALITY "$WORK"/pages/page-*.jpg
      grep -E '^[0-9.]+ load' "$WORK/pdf_ours_$kind.out" >> "$WORK/compose_$kind.lines"
      rm -rf "$WORK/ref" && mkdir -p "$WORK/ref"
      timed_run "pdf_ref_$kind" env $HUGE bash -c \
        '"$1" "$2" "$3" "${@:6}" && LD_PRELOAD="$4" img2pdf "$3"/page-*.jpg -o "$5"' _ \
        "$BIN/jpeg_reencode" $QUALITY "$WORK/ref" "$FSYNC" "$WORK/ref.pdf" "$WORK"/pages/page-*.jpg
      timed_run "pdf_bare_$kind" env $HUGE LD_PRELOAD="$FSYNC" "$BIN/jpeg_reencode" $QUALITY "$WORK/ref" \
        "$WORK"/pages/page-*.jpg
      if [ "$kind" = a4 ]; then
        run_bench "encode_$run" "$BIN/document_bench" encode $QUALITY "$WORK"/pages/page-*.jpg
        cat "$WORK/encode_$run.txt" >> "$WORK/encode.lines"
      fi
    done
    name=$(kind_name "$kind")
    echo "document: PDF of $pages pages, each a $name, at quality $QUALITY (load $load; $PDF_RUNS runs," \
         "min/median/max): ours $(spread "pdf_ours_$kind" 1) ms (CPU $(spread "pdf_ours_$kind" 3) ms)," \
         "jpeg_reencode (huge pages) + img2pdf, its PDF fsynced, $(spread "pdf_ref_$kind" 1) ms (CPU $(spread "pdf_ref_$kind" 3) ms)," \
         "ratio $(ratio_spread "pdf_ours_$kind" "pdf_ref_$kind" 1) (CPU $(ratio_spread "pdf_ours_$kind" "pdf_ref_$kind" 3))" \
         "(aim <= 1.2)"
    echo "document: the same against the bare re-encode (jpeg_reencode alone, huge pages, its pages fsynced;" \
         "load $load): $(spread "pdf_bare_$kind" 1) ms (CPU $(spread "pdf_bare_$kind" 3) ms)," \
         "ratio $(ratio_spread "pdf_ours_$kind" "pdf_bare_$kind" 1) (CPU $(ratio_spread "pdf_ours_$kind" "pdf_bare_$kind" 3))" \
         "(aim <= 1.1)"
    rm -rf "$WORK/pages" "$WORK/ref" "$WORK/ours.pdf" "$WORK/ref.pdf"
  done
  # Composition lines "<total> load <s> pages <s> finish <s>", encode lines
  # "<total> load <s> encode <s>", one of each per run.
  echo "document: PDF writer share of the A4 composition (load $a4_load):" \
       "$(paste -d' ' "$WORK/compose_a4.lines" "$WORK/encode.lines" \
          | awk '{ w = $5 + $7 - $12; if (w < 0) w = 0; printf "%.2f\n", 100 * w / ($3 + $5 + $7) }' | spread_of %.2f) %" \
       "(aim < 5%)"
  run_bench deskew "$BIN/document_bench" --benchmark_filter=BM_DetectAndDeskew8MP
  grep BM_ "$WORK/deskew.txt" \
    | awk -v load="$LOAD" '{ print "document: detection + deskew of an 8-megapixel frame: " $2 " " $3 " (load " load ")" }'
  # Detection + deskew against a bare OpenCV pipeline on the same pixels,
  # both timed in turns in one program.
  run_bench deskew_bare "$BIN/document_bench" --benchmark_filter=BM_DetectAndDeskewVsBareOpenCv8MP
  grep -o 'bare_ms=.*' "$WORK/deskew_bare.txt" | tr '=' ' ' \
    | awk -v load="$LOAD" '{ printf "document: detection + deskew %.1f ms, bare OpenCV pipeline %.1f ms, ratio %.2f (aim <= 1.2) (load %s)\n", $4, $2, $6, load }'
}

# --- image codecs and pixel operations ---------------------------------------
# Each kind of picture converted file to file by whole processes, five runs
# in turns:
#   JPEG to BMP:             tq_convert (through the public header) | djpeg -bmp
#   BMP to JPEG, quality 90: tq_convert                             | cjpeg -quality 90
# tq_convert replaces its output safely: it writes a temporary file, fsyncs
# it and renames it over; djpeg and cjpeg run with their output fsynced as
# they close it (libfsync_on_close.so above).
# Our pictures ask the kernel for huge pages (madvise), the tools' buffers do
# not; on a virtual machine a first touch of a 4 KiB page is dear, so much of
# the lead comes from that alone. The tools are therefore also run with their
# allocator asking for huge pages too (GLIBC_TUNABLES=glibc.malloc.hugetlb=1):
# the "on equal footing" lines. Peak resident memory (/usr/bin/time -v) of
# the camera frame's runs.
# Then the weight of loading the SDK: a 16 x 16 JPEG converted to BMP, peak
# resident memory and the shared objects loaded (LD_DEBUG=files), beside
# djpeg; and our in-process figures from image_codec_bench, for what they
# are: an image in memory to JPEG bytes and back, no files, no process start;
# the 13 MP frame saved into one stream again and again beside
# libjpeg-turbo's tjCompress2 into a buffer it keeps; and the 2 MP frame
# saved into a new stream each time beside tjCompress2 into a fresh buffer
# in the same process, with the page faults of either.
section_image() {
  require image_codec_bench tq_convert libfsync_on_close.so /usr/bin/time djpeg cjpeg || return 0
  local ENCODE_QUALITY=90 CODEC_RUNS=5 kind load camera_load="" run name step what tool
  "$BIN/image_codec_bench" --write-samples "$WORK"
  for kind in $KINDS; do
    load=$(load_average)
    [ "$kind" = camera ] && camera_load=$load
    for run in $(seq $CODEC_RUNS); do
      timed_run "dec_ours_$kind" "$BIN/tq_convert" "$WORK/$kind.jpg" "$WORK/ours.bmp"
      timed_run "dec_ref_$kind" env LD_PRELOAD="$FSYNC" djpeg -bmp -outfile "$WORK/ref.bmp" "$WORK/$kind.jpg"
      timed_run "dec_huge_$kind" env LD_PRELOAD="$FSYNC" $HUGE djpeg -bmp -outfile "$WORK/ref.bmp" "$WORK/$kind.jpg"
      timed_run "enc_ours_$kind" "$BIN/tq_convert" "$WORK/$kind.bmp" "$WORK/ours.jpg" $ENCODE_QUALITY
      timed_run "enc_ref_$kind" env LD_PRELOAD="$FSYNC" cjpeg -quality $ENCODE_QUALITY -outfile "$WORK/ref.jpg" \
        "$WORK/$kind.bmp"
      timed_run "enc_huge_$kind" env LD_PRELOAD="$FSYNC" $HUGE cjpeg -quality $ENCODE_QUALITY \
        -outfile "$WORK/ref.jpg" "$WORK/$kind.bmp"
    done
    name=$(kind_name "$kind")
    for step in dec enc; do
      if [ $step = dec ]; then what="JPEG to BMP"; tool="djpeg -bmp"; else what="BMP to JPEG at quality $ENCODE_QUALITY"; tool="cjpeg"; fi
      echo "image: $name, $what, whole processes (load $load; $CODEC_RUNS runs, min/median/max):" \
           "ours $(spread "${step}_ours_$kind" 1) ms (CPU $(spread "${step}_ours_$kind" 3) ms)," \
           "$tool with its output fsynced $(spread "${step}_ref_$kind" 1) ms (CPU $(spread "${step}_ref_$kind" 3) ms)," \
           "ratio $(ratio_spread "${step}_ours_$kind" "${step}_ref_$kind" 1)" \
           "(CPU $(ratio_spread "${step}_ours_$kind" "${step}_ref_$kind" 3)) (aim <= 1.1)"
      echo "image: $name, $what on equal footing ($tool asking for huge pages too, output fsynced; load $load):" \
           "$(spread "${step}_huge_$kind" 1) ms (CPU $(spread "${step}_huge_$kind" 3) ms)," \
           "ratio $(ratio_spread "${step}_ours_$kind" "${step}_huge_$kind" 1)" \
           "(CPU $(ratio_spread "${step}_ours_$kind" "${step}_huge_$kind" 3))"
    done
  done
  local ours_dec_kb djpeg_kb ours_enc_kb cjpeg_kb
  read -r _ ours_dec_kb _ < <(figures dec_ours_camera)
  read -r _ djpeg_kb _ < <(figures dec_ref_camera)
  read -r _ ours_enc_kb _ < <(figures enc_ours_camera)
  read -r _ cjpeg_kb _ < <(figures enc_ref_camera)
  echo "image: camera frame peak memory (medians; load $camera_load): JPEG to BMP ours ${ours_dec_kb} KB," \
       "djpeg ${djpeg_kb} KB, ratio $(ratio "$ours_dec_kb" "$djpeg_kb") (aim <= 1.3); BMP to JPEG ours ${ours_enc_kb} KB," \
       "cjpeg ${cjpeg_kb} KB, ratio $(ratio "$ours_enc_kb" "$cjpeg_kb") (aim <= 1.5)"
  # The weight of the SDK in a process that converts a tiny picture.
  { printf 'P6\n16 16\n255\n'; head -c 768 /dev/urandom; } | cjpeg -outfile "$WORK/tiny.jpg"
  load=$(load_average)
  for run in 1 2 3 4 5; do
    timed_run tiny "$BIN/tq_convert" "$WORK/tiny.jpg" "$WORK/tiny.bmp"
    timed_run tiny_djpeg djpeg -bmp -outfile "$WORK/tiny-ref.bmp" "$WORK/tiny.jpg"
  done
  local tiny_ms tiny_kb tiny_djpeg_ms tiny_djpeg_kb
  read -r tiny_ms tiny_kb _ < <(figures tiny)
  read -r tiny_djpeg_ms tiny_djpeg_kb _ < <(figures tiny_djpeg)
  objects() { LD_DEBUG=files "$@" 2>&1 >/dev/null | grep -c 'calling init:'; }
  echo "image: loading the SDK, a tiny JPEG to BMP (load $load): ours ${tiny_kb} KB peak, $(objects "$BIN/tq_convert" \
       "$WORK/tiny.jpg" "$WORK/tiny.bmp") shared objects, ${tiny_ms} ms; djpeg ${tiny_djpeg_kb} KB," \
       "$(objects djpeg -bmp -outfile "$WORK/tiny-ref.bmp" "$WORK/tiny.jpg") shared objects, ${tiny_djpeg_ms} ms" \
       "(aim <= 15 MB and 40 objects)"
  run_bench codec "$BIN/image_codec_bench" --benchmark_filter='BM_Jpeg|BM_SaveJpeg2MPTo(File|Stream|NewStream)/' \
    --benchmark_format=csv
  rows_of codec > "$WORK/codec.csv"
  ms_of() { awk -F, -v name="$1" 'index($1, name) { print $3 }' "$WORK/codec.csv"; }
  echo "image: in process, no files (load $LOAD): JPEG encode 13 MP $(ms_of BM_JpegEncode13MP) ms," \
       "decode to a new image $(ms_of BM_JpegDecode13MP) ms, into a frame buffer $(ms_of BM_JpegDecodeInto13MP) ms"
  # A 2 MP frame saved through the header into a file and into a stream: the
  # min/median/max of seven repetitions each.
  spread_of_save() {
    local stat
    for stat in min median max; do
      awk -F, -v name="\"$1/" -v stat="_$stat\"" 'index($1, name) == 1 && index($1, stat) { printf "%.1f\n", $3 }' \
        "$WORK/codec.csv"
    done | paste -sd/ -
  }
  echo "image: a 1920x1080 frame saved as JPEG (min/median/max ms; load $LOAD): TqSaveImage into a file (fsynced)" \
       "$(spread_of_save BM_SaveJpeg2MPToFile), TqSaveImageToStream into one stream kept" \
       "$(spread_of_save BM_SaveJpeg2MPToStream), into a new stream each time $(spread_of_save BM_SaveJpeg2MPToNewStream)"
  # The 13 MP frame into one stream, frame after frame, and tjCompress2 into
  # a kept buffer, in turns (medians); page faults per save.
  run_bench stream "$BIN/image_codec_bench" --benchmark_filter=BM_SaveJpeg13MPToStreamVsTurbo --benchmark_format=csv
  of() { counter_of "$WORK/stream.txt" "BM_SaveJpeg13MPToStreamVsTurbo/min_time:2.000/real_time" "$1"; }
  echo "image: a 13 MP frame saved as JPEG into one stream again and again (load $LOAD): TqSaveImageToStream" \
       "$(of stream_ms) ms, tjCompress2 into a kept buffer $(of turbo_ms) ms, ratio $(of ratio) (aim <= 1.1);" \
       "CPU time $(of stream_cpu_ms) ms and $(of turbo_cpu_ms) ms, ratio $(of cpu_ratio); page faults a save" \
       "$(of stream_faults) and $(of turbo_faults); $(of stream_bytes) and $(of turbo_bytes) bytes"
  # The 2 MP frame into a new stream each time (made, saved into, destroyed)
  # and tjCompress2 into a fresh buffer (libjpeg-turbo allocates it), in turns
  # in one process of their own (medians); page faults of each a save.
  run_bench new_stream "$BIN/image_codec_bench" --benchmark_filter=BM_SaveJpeg2MPToNewStreamVsTurbo \
    --benchmark_format=csv
  of() { counter_of "$WORK/new_stream.txt" "BM_SaveJpeg2MPToNewStreamVsTurbo/min_time:2.000/real_time" "$1"; }
  echo "image: a 1920x1080 frame saved as JPEG into a new stream each time (load $LOAD): page faults a save" \
       "$(of stream_faults), tjCompress2 into a fresh buffer in the same process $(of turbo_faults);" \
       "CPU time $(of stream_cpu_ms) ms and $(of turbo_cpu_ms) ms, ratio $(of cpu_ratio);" \
       "$(of stream_bytes) and $(of turbo_bytes) bytes"
  run_bench new_tiff_stream "$BIN/image_codec_bench" --benchmark_filter=BM_SaveTiff2MPToNewStreamVsTurbo \
    --benchmark_format=csv
  of() { counter_of "$WORK/new_tiff_stream.txt" "BM_SaveTiff2MPToNewStreamVsTurbo/min_time:2.000/real_time" "$1"; }
  echo "image: a 1920x1080 frame saved as TIFF into a new stream each time (load $LOAD): page faults a save" \
       "$(of stream_faults), tjCompress2 into a fresh buffer in the same process $(of turbo_faults);" \
       "CPU time $(of stream_cpu_ms) ms and $(of turbo_cpu_ms) ms, ratio $(of cpu_ratio);" \
       "$(of stream_bytes) and $(of turbo_bytes) bytes"
}

section_image_ops() {
  require image_ops_bench || return 0
  run_bench ops "$BIN/image_ops_bench" --benchmark_format=csv
  rows_of ops | awk -F, -v load="$LOAD" '{ name = $1; gsub(/"/, "", name); sub(/\/1$/, " colour", name);
      sub(/\/2$/, " grey", name); sub(/^BM_/, "", name);
      printf "image: %-22s %.2f ms per megapixel (load %s)\n", name, $3 / $NF, load }'
}

# --- fingerprints: 1:N search ---------------------------------------------------
# A probe that matches nothing, so every pass runs, over 100,000 templates: on
# the calling thread alone and on every core, and the exhaustive loop of full
# 1:1 decisions it stands in for (per template, on one thread). Then, with the
# process held to CPUs by taskset, on one CPU against six: the search core
# (the calling thread alone against as many threads as it chooses) and both
# 1:N exports the way callers search (one text of all the templates, decoding
# included; their threads follow the allowed CPUs), over distinct templates
# and over copies of 20 prints. Five repetitions each, min/median/max; the
# speed-up is of the medians. On a machine other sessions keep busy, the
# kernel's autogroup scheduling shares the CPUs out by session, so a run gets
# about one CPU however many threads it starts and the speed-ups say little:
# run on a quiet machine, or give the run's session more weight first (as
# root: echo -20 > /proc/self/autogroup).
section_fpalg() {
  require fpalg_match_bench || return 0
  run_bench search "$BIN/fpalg_match_bench" \
    --benchmark_filter='BM_Search/n:100000/genuine:0/threads:./distinct:0/|BM_ExhaustiveDecisions' --benchmark_format=csv
  rows_of search > "$WORK/search.csv"
  search_ms() { awk -F, -v name="$1" 'index($1, name) { print $3 }' "$WORK/search.csv"; }
  local one all exhaustive_us
  one=$(search_ms "threads:1/"); all=$(search_ms "threads:0/")
  exhaustive_us=$(awk -F, '/BM_ExhaustiveDecisions/ { print $3 * 1000 / 10000 }' "$WORK/search.csv")
  echo "fpalg: 1:N search of 100,000 templates, no match (load $LOAD): one thread ${one} ms, $(nproc) cores ${all} ms" \
       "(aim < 150 ms on 8)"
  echo "fpalg: per template (load $LOAD): one thread $(awk -v t="$one" 'BEGIN { printf "%.2f", t * 1000 / 100000 }') us," \
       "exhaustive 1:1 ${exhaustive_us} us, ratio search / exhaustive $(ratio "$(awk -v t="$one" 'BEGIN { print t * 1000 / 100000 }')" "$exhaustive_us")" \
       "(on every core $(ratio "$(awk -v t="$all" 'BEGIN { print t * 1000 / 100000 }')" "$exhaustive_us"))"
  # The pinned runs take six of the CPUs the run is given (the last six, so
  # that on a whole machine CPUs 0 and 1, which take most interrupts, are
  # left out) and the first of those for one CPU.
  local cpus
  mapfile -t cpus < <(allowed_cpus)
  if ! command -v taskset >/dev/null; then
    echo "fpalg: search on one CPU against six skipped (every row): taskset missing"
    return 0
  elif [ ${#cpus[@]} -lt 6 ]; then
    echo "fpalg: search on one CPU against six skipped (every row): ${#cpus[@]} CPUs allowed (${ALLOWED:-unknown})," \
         "six needed"
    return 0
  fi
  local six_cpus one_cpu load
  six_cpus=$(printf '%s\n' "${cpus[@]: -6}" | paste -sd, -)
  one_cpu=${cpus[${#cpus[@]} - 6]}
  pinned() {  # <CPU list> <threads argument of the core> <name>: one row per repetition in $WORK/<name>.csv
    run_bench "$3" taskset -c "$1" "$BIN/fpalg_match_bench" \
      --benchmark_filter="BM_Search/n:100000/genuine:0/threads:$2/|BM_UsersMatch/" --benchmark_repetitions=5 \
      --benchmark_format=csv
    rows_of "$3" | grep -v '_\(mean\|median\|stddev\|cv\)"' > "$WORK/$3.csv" || true
  }
  load=$(load_average)
  pinned "$one_cpu" 1 pinned1
  pinned "$six_cpus" 0 pinned6
  times_of() {  # <CSV file> <benchmark name prefix> <distinct>: the repetitions' wall times
    awk -F, -v p="$2" -v d="/distinct:$3/" 'index($1, p) && index($1, d) { print $3 }' "$1"
  }
  local distinct what case label prefix six
  for distinct in 0 20; do
    if [ $distinct = 0 ]; then what="100,000 distinct templates"; else what="100,000 templates, copies of 20 prints"; fi
    for case in "search core:BM_Search/n:100000/genuine:0/threads:" "FingerUsersMatch512:BM_UsersMatch/text512/" \
                "FingerUsersMatchBase64:BM_UsersMatch/base64/"; do
      label=${case%%:*}; prefix=${case#*:}
      one=$(times_of "$WORK/pinned1.csv" "$prefix" $distinct)
      six=$(times_of "$WORK/pinned6.csv" "$prefix" $distinct)
      if [ -z "$one" ] || [ -z "$six" ]; then
        echo "fpalg: $label, $what, under taskset skipped: fpalg_match_bench gave no figures" \
             "on$([ -z "$one" ] && echo " CPU $one_cpu")$([ -z "$one" ] && [ -z "$six" ] && echo " nor")$([ -z "$six" ] && echo " CPUs $six_cpus")"
        continue
      fi
      echo "fpalg: $label, $what, no match, under taskset (load $load; 5 repetitions, min/median/max):" \
           "one CPU ($one_cpu) $(echo "$one" | spread_of %.0f) ms, 6 allowed CPUs ($six_cpus) $(echo "$six" | spread_of %.0f) ms," \
           "speed-up $(ratio "$(echo "$one" | median)" "$(echo "$six" | median)") (aim >= 4.5)"
    done
  done
}

# --- capture ------------------------------------------------------------------
# A camera frame into the SDK's bottom-up B, G, R image, ours and the peer in
# turns in one loop on the same frames (medians over the iterations, then
# over three repetitions; wall and process CPU time): YUY2
# against OpenCV's cvtColor(COLOR_YUV2BGR_YUY2) then flip; MJPG against
# libjpeg-turbo's tjDecompress2 writing the rows bottom-up itself. Then the
# stream path's own cost: frames delivered to the callback through the
# streaming thread against our conversion alone.
section_capture() {
  require capture_bench || return 0
  run_bench peer "$BIN/capture_bench" --benchmark_filter=BM_VsPeer --benchmark_repetitions=3 \
    --benchmark_report_aggregates_only=true --benchmark_format=csv
  local case name peer peer_load=$LOAD bare stream
  for case in Yuy2_1080p Yuy2_8MP Mjpg_1080p Mjpg_8MP; do
    name="BM_VsPeer$case/min_time:1.000/real_time_median"
    case $case in
      Yuy2*) peer="OpenCV cvtColor + flip" ;;
      *) peer="libjpeg-turbo decode bottom-up" ;;
    esac
    of() { counter_of "$WORK/peer.txt" "$name" "$1"; }
    echo "capture: $case frame to bottom-up BGR (load $peer_load): ours $(of ours_ms) ms, $peer $(of peer_ms) ms," \
         "ratio $(of ratio) (aim <= 1.2); CPU time ours $(of ours_cpu_ms) ms, peer $(of peer_cpu_ms) ms," \
         "ratio $(of cpu_ratio)"
  done
  run_bench capture "$BIN/capture_bench" --benchmark_filter='BM_(Bare|Stream)' --benchmark_format=csv
  rows_of capture > "$WORK/capture.csv"
  ms_of_capture() { awk -F, -v name="$1" 'index($1, name "/") { print $3 }' "$WORK/capture.csv"; }
  for case in Yuy2_1080p Yuy2_8MP Mjpg_1080p Mjpg_8MP; do
    bare=$(ms_of_capture "BM_Bare$case"); stream=$(ms_of_capture "BM_Stream$case")
    echo "capture: $case through the stream path ${stream} ms per frame, our conversion alone ${bare} ms," \
         "stream overhead ratio $(ratio "$stream" "$bare") (load $LOAD)"
  done
}

# --- viewer ---------------------------------------------------------------------
# An 8-megapixel frame written to the viewer, composed (copy, grey mode, a
# text watermark) and painted into a 1280 x 960 window, against a bare Qt
# pipeline in the same loop: the frame as a QImage converted to grey, drawn
# scaled to the window by QPainter (bilinear), the same text over it.
# Medians over the iterations, then over three repetitions; wall and process
# CPU time.
section_viewer() {
  require viewer_bench || return 0
  run_bench viewer "$BIN/viewer_bench" --benchmark_filter=BM_ComposeAndPaint8MP \
    --benchmark_repetitions=3 --benchmark_report_aggregates_only=true --benchmark_format=csv
  of() { counter_of "$WORK/viewer.txt" "BM_ComposeAndPaint8MP/min_time:2.000/real_time_median" "$1"; }
  echo "viewer: 8 MP frame composed and painted into 1280x960, grey, text watermark (load $LOAD): ours $(of viewer_ms) ms," \
       "bare Qt pipeline (QImage to grey, QPainter bilinear scaled draw and text) $(of qt_ms) ms," \
       "ratio $(of ratio) (aim <= 1.0); CPU time ours $(of viewer_cpu_ms) ms, Qt $(of qt_cpu_ms) ms, ratio $(of cpu_ratio)"
}

# --- thumbnail strip ----------------------------------------------------------
# A folder of 200 JPEG photos of 13 MP shown as tiles: until the first tile
# and until every tile has its picture. Each tile's picture is the photo
# decoded at 1/8 of its size (the smallest scale that still covers a tile)
# and scaled down to the tile, on one loader thread. Reference: djpeg
# decoding the same files at the same 1/8 scale (-scale 1/8), one after the
# other.
section_thumbnail() {
  require thumbnail_bench djpeg || return 0
  "$BIN/thumbnail_bench" --write-folder "$WORK/photos" 200
  local add_ms first_ms all_ms start djpeg_ms f
  run_bench show "$BIN/thumbnail_bench" --show "$WORK/photos"
  read -r add_ms first_ms all_ms < "$WORK/show.txt"
  start=$(now)
  for f in "$WORK"/photos/*.jpg; do djpeg -scale 1/8 -outfile /dev/null "$f"; done
  djpeg_ms=$(awk -v s="$start" -v e="$(now)" 'BEGIN { print (e - s) * 1000 }')
  echo "thumbnail: 200 photos of 13 MP as tiles (load $LOAD): adding ${add_ms} ms, first tile ${first_ms} ms," \
       "all ${all_ms} ms; djpeg -scale 1/8 ${djpeg_ms} ms, ratio $(ratio "$all_ms" "$djpeg_ms")"
  rm -rf "$WORK/photos"
}

# --- thumbnail commands ------------------------------------------------------
# Turning a 13-megapixel JPEG a quarter turn in place, ten times, each a whole
# process: ours (lossless, written to a temporary file, synced and renamed over)
# against jpegtran -perfect writing a copy that is then moved over.
section_thumb_commands() {
  require thumb_commands_bench jpegtran || return 0
  "$BIN/thumb_commands_bench" --write "$WORK/turn.jpg" 4160 3120
  local start ours_ms ref_ms load
  load=$(load_average)
  start=$(now)
  for _ in 1 2 3 4 5 6 7 8 9 10; do "$BIN/thumb_commands_bench" --turn "$WORK/turn.jpg"; done
  ours_ms=$(awk -v s="$start" -v e="$(now)" 'BEGIN { print (e - s) * 100 }')
  start=$(now)
  for _ in 1 2 3 4 5 6 7 8 9 10; do
    jpegtran -rotate 90 -perfect -copy all -outfile "$WORK/turn.tmp" "$WORK/turn.jpg" && mv "$WORK/turn.tmp" "$WORK/turn.jpg"
  done
  ref_ms=$(awk -v s="$start" -v e="$(now)" 'BEGIN { print (e - s) * 100 }')
  echo "thumb commands: turning a 13 MP JPEG in place (load $load): ${ours_ms} ms, jpegtran ${ref_ms} ms," \
       "ratio $(ratio "$ours_ms" "$ref_ms")"
}

# --- barcodes -------------------------------------------------------------------
# A 5-megapixel frame with a QR code and a Code 128: the barcode manager
# (colour and grey frame to info object) against the engine's reader called
# directly on the grey pixels.
section_barcode() {
  require barcode_bench || return 0
  run_bench barcode "$BIN/barcode_bench" --benchmark_repetitions=3 --benchmark_report_aggregates_only=true
  local colour grey direct
  colour=$(awk '$1 ~ /BM_SdkDecode5MP\/1_median/ { print $2 }' "$WORK/barcode.txt")
  grey=$(awk '$1 ~ /BM_SdkDecode5MP\/2_median/ { print $2 }' "$WORK/barcode.txt")
  direct=$(awk '$1 ~ /BM_EngineDirect5MP_median/ { print $2 }' "$WORK/barcode.txt")
  echo "barcode: 5-megapixel frame, two codes (load $LOAD): colour ${colour} ms, grey ${grey} ms," \
       "engine direct ${direct} ms, ratios $(ratio "$colour" "$direct") (aim <= 1.1) and $(ratio "$grey" "$direct")" \
       "(aim <= 1.05)"
}

# --- text OCR under load -----------------------------------------------------
# A 1400 x 500 page of text read twice in a fresh process (the first read
# starts the engine), quiet and then with one spinning thread per core
# started by the benchmark: medians of three, wall and CPU time of the whole
# reading process. The ratios are busy / quiet, the larger of the two reads.
section_ocr() {
  require ocr_bench || return 0
  run_bench ocr "$BIN/ocr_bench" --benchmark_format=csv
  sed -n '/^name,/,$p' "$WORK/ocr.txt" > "$WORK/ocr.csv"
  of() {
    awk -F, -v counter="$1" '
      NR == 1 { for (i = 1; i <= NF; ++i) { h = $i; gsub(/"/, "", h); if (h == counter) column = i }; next }
      /BM_FirstAndSecondReadQuietAndBusy/ && column { v = $column; gsub(/"/, "", v); print v }' "$WORK/ocr.csv"
  }
  ms() { awk -v v="$(of "$1")" 'BEGIN { printf "%.0f ms", v }'; }
  larger() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", (a > b ? a : b) }'; }
  if [ -n "$(of quiet_first_ms)" ]; then
    echo "ocr: 1400x500 page (load $LOAD), first read quiet $(ms quiet_first_ms) (CPU $(ms quiet_first_cpu_ms))," \
         "busy $(ms busy_first_ms) (CPU $(ms busy_first_cpu_ms)); second read quiet $(ms quiet_second_ms)" \
         "(CPU $(ms quiet_second_cpu_ms)), busy $(ms busy_second_ms) (CPU $(ms busy_second_cpu_ms));" \
         "busy/quiet wall $(larger "$(of first_wall_ratio)" "$(of second_wall_ratio)") (aim <= 3)," \
         "CPU $(larger "$(of first_cpu_ratio)" "$(of second_cpu_ratio)") (aim <= 1.5)"
  else
    echo "ocr: no figures ($(of error_message))"
  fi
}

# --- network ----------------------------------------------------------------------
# Framed TCP: the SDK's client and server against a plain loopback socket
# pair doing the same framing inside the benchmark: round trips per second
# and throughput, ours / plain (above 1 is faster here; aim >= 0.8), from the
# medians of three repetitions.
# HTTP downloads over loopback from a server thread in the benchmark, the CPU
# time of the downloading side (five repetitions, min/median/max): 200 MB
# into a file, TqDownloadUrlFile against the curl command (-o, a whole
# process; CPU per download, averaged over a repetition's downloads), and
# 100 MB into a stream, TqDownloadUrlFileToStream against libcurl used
# directly with the same receive buffer, keeping the body in memory that it
# grows by doubling (realloc), the two in turns on one thread (each
# repetition the medians of nine downloads each, and of the per-turn
# ratios).
# Google Benchmark's CSV takes its counter columns from the first benchmark
# it reports and stops at a later one with other counters, so each family
# runs on its own.
section_net() {
  require net_bench || return 0
  local family
  for family in RoundTrip Throughput; do
    run_bench "net_$family" "$BIN/net_bench" --benchmark_filter="^BM_$family<" --benchmark_format=csv \
      --benchmark_repetitions=3 --benchmark_report_aggregates_only=true
  done
  local framed_load=$LOAD
  # real time per iteration: the same work on both sides, so plain / ours is
  # the rate ratio.
  time_of() { awk -F, -v name="\"$1/real_time_median\"" '$1 == name { print $3 }' "$WORK"/net_*.txt; }
  # Why a row has no figure: the program does not have that benchmark, or it
  # ran without a median (its error was named above).
  why_not() {
    if ! grep -q "^\"$1/real_time" "$WORK"/net_*.txt; then echo "net_bench has no benchmark $1"; else echo "$1 gave no median"; fi
  }
  local test size ours plain
  for test in RoundTrip Throughput; do
    for size in 64 4096 65536 1048576; do
      ours=$(time_of "BM_$test<SdkPair>/$size"); plain=$(time_of "BM_$test<PlainPair>/$size")
      if [ -z "$ours" ] || [ -z "$plain" ]; then
        echo "net: $test of $size-byte messages skipped:" \
             "$([ -z "$ours" ] && why_not "BM_$test<SdkPair>/$size")$([ -z "$ours" ] && [ -z "$plain" ] && echo "; ")$([ -z "$plain" ] && why_not "BM_$test<PlainPair>/$size")"
        continue
      fi
      echo "net: $test of $size-byte messages: ours / plain socket pair $(ratio "$plain" "$ours") (aim >= 0.8)" \
           "(load $framed_load)"
    done
  done
  # The repetitions' rows of a benchmark (aggregates left out): one figure a
  # line, the counter in milliseconds where it is in seconds.
  repetitions() {  # <name> <benchmark row name> <counter> <scale>
    awk -F, -v name="\"$2\"" -v counter="$3" -v s="$4" '
      /^name,/ { for (i = 1; i <= NF; ++i) { h = $i; gsub(/"/, "", h); if (h == counter) column = i }; next }
      $1 == name && column && $column != "" { print $column * s }' "$WORK/$1.txt"
  }
  run_bench downloads_file "$BIN/net_bench" --benchmark_filter='^BM_HttpDownload_(Sdk|Curl)/' --benchmark_format=csv \
    --benchmark_repetitions=5
  local file_load=$LOAD sdk curl_cmd
  sdk=$(repetitions downloads_file "BM_HttpDownload_Sdk/209715200/real_time" cpu_seconds 1000)
  curl_cmd=$(repetitions downloads_file "BM_HttpDownload_Curl/209715200/real_time" cpu_seconds 1000)
  if [ -n "$sdk" ] && [ -n "$curl_cmd" ]; then
    echo "net: HTTP download of 200 MB into a file, CPU per download (load $file_load; 5 repetitions," \
         "min/median/max): TqDownloadUrlFile $(echo "$sdk" | spread_of %.0f) ms, curl -o (a whole process)" \
         "$(echo "$curl_cmd" | spread_of %.0f) ms, ratio of the medians" \
         "$(ratio "$(echo "$sdk" | median)" "$(echo "$curl_cmd" | median)")"
  else
    echo "net: HTTP download into a file skipped: net_bench gave no figures (its error is named above)"
  fi
  run_bench downloads_stream "$BIN/net_bench" --benchmark_filter='^BM_HttpDownloadToStream_VsLibcurl/' \
    --benchmark_format=csv --benchmark_repetitions=5
  local row="BM_HttpDownloadToStream_VsLibcurl/104857600/iterations:9/real_time" ratios
  sdk=$(repetitions downloads_stream "$row" sdk_cpu_ms 1)
  plain=$(repetitions downloads_stream "$row" libcurl_cpu_ms 1)
  ratios=$(repetitions downloads_stream "$row" cpu_ratio 1)
  if [ -n "$sdk" ] && [ -n "$plain" ] && [ -n "$ratios" ]; then
    echo "net: HTTP download of 100 MB into a stream, CPU per download (load $LOAD; 5 repetitions of 9 in turns," \
         "min/median/max): TqDownloadUrlFileToStream $(echo "$sdk" | spread_of %.1f) ms, libcurl into memory" \
         "doubled by realloc $(echo "$plain" | spread_of %.1f) ms, ratio $(echo "$ratios" | spread_of %.2f) (aim <= 1.2)"
  else
    echo "net: HTTP download into a stream skipped: net_bench gave no figures (its error is named above)"
  fi
}

# --- recorder -----------------------------------------------------------------
# 10 seconds of 1920x1080 at 30 fps with 44.1 kHz stereo sound into an MP4
# (H.264 and AAC, the container's default codecs): the recorder against
# ffmpeg encoding the same raw frames and sound with the same codecs, bit
# rates and group of pictures. Both sides are timed alike, as whole
# processes from their start, and each makes the same 30 moving pictures
# first: ours is one process (recorder_bench record: the pictures, the
# sound, the recording); the reference is recorder_bench frames writing the
# raw frames into a pipe that ffmpeg reads, beside the sound made
# beforehand as a file (reading its input is ffmpeg's part of the work).
# Five runs each, in turns: min/median/max of wall and CPU time, and of the
# per-run ratios.
section_recorder() {
  require recorder_bench ffmpeg /usr/bin/time || return 0
  local SECONDS_RECORDED=10 RECORDER_RUNS=5 bitrate run load
  "$BIN/recorder_bench" audio "$WORK/sound.raw" $SECONDS_RECORDED
  bitrate=$("$BIN/recorder_bench" bitrate)
  load=$(load_average)
  for run in $(seq $RECORDER_RUNS); do
    timed_run recorder_ours "$BIN/recorder_bench" record "$WORK/ours.mp4" $SECONDS_RECORDED
    timed_run recorder_ref bash -c 'set -o pipefail
      "$1" frames "$2" \
        | ffmpeg -v error -y -f rawvideo -pix_fmt bgr24 -s 1920x1080 -r 30 -i - -f s16le -ar 44100 -ac 2 -i "$3" \
                 -c:v libx264 -b:v "$4" -g 12 -pix_fmt yuv420p -sws_flags bicubic -c:a aac -b:a 64000 "$5"' _ \
      "$BIN/recorder_bench" $((SECONDS_RECORDED * 30)) "$WORK/sound.raw" "$bitrate" "$WORK/ref.mp4"
  done
  echo "recorder: ${SECONDS_RECORDED} s of 1080p30 with sound to MP4, whole processes making their pictures first" \
       "(load $load; $RECORDER_RUNS runs, min/median/max): ours $(spread recorder_ours 1) ms" \
       "(CPU $(spread recorder_ours 3) ms), frames piped into ffmpeg $(spread recorder_ref 1) ms" \
       "(CPU $(spread recorder_ref 3) ms), ratio $(ratio_spread recorder_ours recorder_ref 1)" \
       "(CPU $(ratio_spread recorder_ours recorder_ref 3)) (aim <= 1.1)"
}

ALL_SECTIONS=(documents image image_ops fpalg capture viewer thumbnail thumb_commands barcode ocr net recorder)
[ $# -gt 0 ] || set -- "${ALL_SECTIONS[@]}"
for section in "$@"; do
  if ! declare -F "section_$section" >/dev/null; then
    echo "compare: no section $section (sections: ${ALL_SECTIONS[*]})"
    continue
  fi
  run_section "$section" "section_$section"
done
