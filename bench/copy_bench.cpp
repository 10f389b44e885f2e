// Copying: a large file (1 GiB by default) through the host CopyFileA of the seam against `cp`
// of the same file to the same folder. The source stays in the page cache for both (it is read
// once before the first round); each round removes the target and flushes dirty pages first, so
// every copy starts from the same state, and the order alternates between rounds.
// Also shown: cp followed by an fsync of its target (`sync FILE`), since CopyFileA flushes the
// new file to disk before it renames it into place.
// Usage: copy_bench [MiB] [rounds] [folder]
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "platform/win32api.h"

int main(int argc, char** argv) {
  const long mib = argc > 1 ? std::atol(argv[1]) : 1024;
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 5;
  std::string dir;
  if (argc > 3) {
    dir = argv[3];
  } else {
    dir = zarn::bench::MakeTempDir("copy");
  }
  const std::string source = dir + "/source.bin";
  const std::string target = dir + "/target.bin";

  {
    std::string chunk(1 << 20, '\0');
    for (std::size_t i = 0; i < chunk.size(); ++i) chunk[i] = static_cast<char>(i * 131 + 7);
    FILE* f = std::fopen(source.c_str(), "wb");
    if (f == nullptr) return 2;
    for (long i = 0; i < mib; ++i) std::fwrite(chunk.data(), 1, chunk.size(), f);
    if (std::fclose(f) != 0) return 2;
  }
  std::string warm;
  zarn::bench::ReadWholeFile(source, warm);
  warm.clear();
  warm.shrink_to_fit();

  std::vector<double> seam, cp, cpSync;
  for (int r = 0; r < rounds; ++r) {
    for (int step = 0; step < 3; ++step) {
      const int which = (step + r) % 3;
      ::unlink(target.c_str());
      ::sync();
      const double start = zarn::bench::NowSeconds();
      bool ok = false;
      if (which == 0) {
        ok = zarn::Api().CopyFileA(source.c_str(), target.c_str(), FALSE) != FALSE;
      } else {
        ok = zarn::bench::Run({"cp", source, target}).ok;
        if (ok && which == 2) ok = zarn::bench::Run({"sync", target}).ok;
      }
      const double seconds = zarn::bench::NowSeconds() - start;
      if (!ok) {
        std::fprintf(stderr, "copy_bench: copy %d failed\n", which);
        return 1;
      }
      const double mibPerSecond = static_cast<double>(mib) / seconds;
      (which == 0 ? seam : which == 1 ? cp : cpSync).push_back(mibPerSecond);
    }
  }
  ::unlink(target.c_str());
  ::unlink(source.c_str());
  if (argc <= 3) zarn::bench::RemoveTree(dir);

  std::printf("copy: %ld MiB, %d rounds, folder %s\n", mib, rounds, dir.c_str());
  zarn::bench::Report("CopyFileA throughput vs cp", zarn::bench::Median(seam),
                      zarn::bench::Median(cp), "MiB/s", "ratio >= 0.9");
  zarn::bench::Report("CopyFileA vs cp + fsync", zarn::bench::Median(seam),
                      zarn::bench::Median(cpSync), "MiB/s", "for comparison");
  return 0;
}
