// The snapshot answers like the profile call. Every file of the profile case table and of the
// fuzz corpora is looked up through ProfileSnapshot and through ReadIniString (the real
// GetPrivateProfileStringA under Wine, our stand-in natively) for every section and key name
// that occurs in it, and for a few that do not; the two must agree. Where Wine reads a file
// differently from Windows, the snapshot follows Windows, and the test names the case and
// expects Wine's reading.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "ProfileCases.h"
#include "platform/win32api.h"
#include "settings/profile.h"
#include "settings/profile_snapshot.h"
#include "support/TestSupport.h"

namespace zarn {
namespace {

namespace fs = std::filesystem;
using profile_cases::Shown;

// Names longer than this are not asked for: an A-call string of 32 767 bytes or more crashes
// Wine, and no profile name is that long.
constexpr std::size_t kLongestName = 1000;
constexpr std::size_t kMostNames = 40;

std::string Convert(const std::string& text, UINT from, UINT to) {
  if (text.empty()) return text;
  const int n =
      Api().MultiByteToWideChar(from, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::vector<WCHAR> wide(static_cast<std::size_t>(n));
  Api().MultiByteToWideChar(from, 0, text.data(), static_cast<int>(text.size()), wide.data(), n);
  const int m = Api().WideCharToMultiByte(to, 0, wide.data(), n, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(m), '\0');
  Api().WideCharToMultiByte(to, 0, wide.data(), n, &out[0], m, nullptr, nullptr);
  return out;
}

// The names a file offers: its section names and every key line's name (comment lines and
// lines without "=" included), in ANSI as a caller would pass them.
struct Names {
  std::vector<std::string> sections;
  std::vector<std::string> keys;
};

void AddName(std::vector<std::string>& names, std::string name) {
  if (name.empty() || name.size() > kLongestName || name.find('\0') != std::string::npos) return;
  if (names.size() >= kMostNames) return;
  if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
}

Names NamesOf(const ProfileSnapshot& snapshot) {
  Names names;
  const profile::Document& doc = snapshot.Document();
  for (const profile::Line& line : doc.Lines()) {
    std::string name(doc.NameOf(line));
    if (snapshot.IsUtf16()) name = Convert(name, CP_UTF8, CP_ACP);
    if (line.kind == profile::Line::kSection) AddName(names.sections, name);
    if (line.kind == profile::Line::kKey) AddName(names.keys, name);
  }
  // Names the program asks for, and some that no file here holds.
  for (const char* s : {"Update", "Values", "CopyFiles", "No Such Section"}) {
    AddName(names.sections, s);
  }
  for (const char* k : {"UpdateVersion", "Serverpath", "1", "ProgressInfo", "No Such Key"}) {
    AddName(names.keys, k);
  }
  return names;
}

// How Wine reads bytes that Windows reads otherwise: Wine honours a UTF-8 and a UTF-16BE
// byte-order mark, Windows only UTF-16LE. Returns the name of the difference and the bytes that
// Windows would read as Wine reads these (the same text in UTF-16LE), or nullptr when Wine and
// Windows agree.
const char* WineDifference(const std::string& bytes, std::string* asWineReads) {
  auto utf16le = [](const std::u16string& text) {
    std::string out = "\xFF\xFE";
    for (char16_t u : text) {
      out += static_cast<char>(u & 0xFF);
      out += static_cast<char>(u >> 8);
    }
    return out;
  };
  if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) {
    const std::string rest = bytes.substr(3);
    const int n = rest.empty()
                      ? 0
                      : Api().MultiByteToWideChar(CP_UTF8, 0, rest.data(),
                                                  static_cast<int>(rest.size()), nullptr, 0);
    std::vector<WCHAR> wide(static_cast<std::size_t>(n));
    if (n > 0) {
      Api().MultiByteToWideChar(CP_UTF8, 0, rest.data(), static_cast<int>(rest.size()), wide.data(),
                                n);
    }
    *asWineReads = utf16le(std::u16string(wide.begin(), wide.end()));
    return "Wine honours the UTF-8 mark, Windows does not";
  }
  if (bytes.size() >= 2 && bytes.compare(0, 2, "\xFE\xFF") == 0) {
    std::u16string text;
    for (std::size_t i = 2; i + 1 < bytes.size(); i += 2) {
      text += static_cast<char16_t>((static_cast<unsigned char>(bytes[i]) << 8) |
                                    static_cast<unsigned char>(bytes[i + 1]));
    }
    *asWineReads = utf16le(text);
    return "Wine honours the UTF-16BE mark, Windows does not";
  }
  return nullptr;
}

struct DifferentialFile {
  std::string name;
  std::string bytes;
};

// Every distinct file of the case table and of the seed corpora.
std::vector<DifferentialFile> AllFiles() {
  std::vector<DifferentialFile> files;
  std::set<std::string> seen;
  for (const profile_cases::ReadCase& c : profile_cases::kReadCases) {
    if (c.file == profile_cases::kMissing || c.file == profile_cases::kFolder) continue;
    if (seen.insert(c.file).second) files.push_back({std::string("case: ") + c.name, c.file});
  }
  const fs::path corpora = fs::path(ZARN_SOURCE_DIR) / "tests" / "fuzz" / "corpus";
  std::vector<fs::path> paths;
  for (const auto& entry : fs::recursive_directory_iterator(corpora)) {
    if (entry.is_regular_file()) paths.push_back(entry.path());
  }
  std::sort(paths.begin(), paths.end());
  for (const fs::path& p : paths) {
    const std::string bytes = test::ReadBytes(p);
    if (seen.insert(bytes).second) {
      files.push_back(
          {"corpus: " + p.parent_path().filename().string() + "/" + p.filename().string(), bytes});
    }
  }
  return files;
}

TEST(SnapshotDifferential, SnapshotAnswersAsTheProfileCall) {
  test::ScopedTempDir dir;
  const std::vector<DifferentialFile> files = AllFiles();
  ASSERT_GT(files.size(), 40u) << "the case table and the corpora are all there";
  int index = 0;
  std::size_t compared = 0;
  std::set<std::string> wineCasesMet;
  for (const DifferentialFile& f : files) {
    SCOPED_TRACE(f.name);
    const fs::path path = dir.path() / ("file" + std::to_string(index++) + ".ini");
    test::WriteBytes(path, f.bytes);
    const std::string file = test::ProgramPath(path);
    const ProfileSnapshot snapshot = ProfileSnapshot::Read(file);
    ASSERT_TRUE(snapshot.Found());

    // Under Wine a file with a mark Windows does not honour reads as its decoded text would.
    std::string wineBytes;
    const char* wine = test::IsWindowsBuild() ? WineDifference(f.bytes, &wineBytes) : nullptr;
    SCOPED_TRACE(wine != nullptr ? wine : "as on Windows");
    if (wine != nullptr) wineCasesMet.insert(wine);
    const ProfileSnapshot expected =
        wine != nullptr ? ProfileSnapshot::FromBytes(wineBytes) : snapshot;

    const Names names = NamesOf(snapshot);
    for (const std::string& section : names.sections) {
      for (const std::string& key : names.keys) {
        const std::string call = ReadIniString(file, section, key);
        EXPECT_EQ(Shown(expected.Get(section, key)), Shown(call))
            << "[" << Shown(section) << "] " << Shown(key);
        ++compared;
      }
    }
  }
  // The named differences were met where this build meets them, so the test shows them.
  if (test::IsWindowsBuild()) {
    EXPECT_EQ(wineCasesMet.size(), 2u);
  }
  EXPECT_GT(compared, 2000u);
}

}  // namespace
}  // namespace zarn
