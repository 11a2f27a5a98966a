# Shared by the benchmark scripts (sourced, from the repository's root): installs what they
# need, builds the Release programs into build-bench, chooses the folder for documents and
# outputs ($out: OUT_DIR, or a fresh folder under /tmp) and generates the two benchmark
# documents there unless present:
#   medium: 8 pages x 8 layers x 512x512     large: 4 pages x 16 layers x 2048x2048
# Usage: bench_prepare TARGET...    (make_bench_doc is always built)
bench_prepare() {
  scripts/install-deps.sh bench
  cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DMRV2PSD_BUILD_TESTS=OFF \
    -DMRV2PSD_BUILD_QT=OFF >/dev/null
  cmake --build build-bench -j "$(nproc)" --target make_bench_doc "$@" >/dev/null
  out=${OUT_DIR:-$(mktemp -d /tmp/mrv2psd-bench.XXXXXX)}
  mkdir -p "$out"
  [ -f "$out/medium.mrv" ] || build-bench/bench/make_bench_doc 8 8 512 "$out/medium.mrv"
  [ -f "$out/large.mrv" ] || build-bench/bench/make_bench_doc 4 16 2048 "$out/large.mrv"
}

# The median of the numbers on stdin, one a line.
median() { sort -g | awk '{a[NR]=$1} END {print (NR%2 ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2)}'; }
