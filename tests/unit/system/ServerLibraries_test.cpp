// Where the registration child finds the libraries a COM server imports. A server lies in a folder
// with the library it imports (zarn_comserver_withdep and the genuine ZarnComDep); a library of
// the same name is planted beside a copy of the program, in the current folder and in a folder on
// PATH. The planted library leaves a mark file beside itself when any process loads it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/win32api.h"
#include "support/TestSupport.h"
#include "system/registration_child.h"

namespace zarn {
namespace {

using test::fs::path;

std::string LibraryExt() { return test::IsWindowsBuild() ? ".dll" : ".so"; }

path BuiltServer() { return path(ZARN_TEST_BIN_DIR) / ("zarn_comserver_withdep" + LibraryExt()); }
path BuiltDependency(const char* folder) {
  return path(ZARN_TEST_BIN_DIR) / folder / ("ZarnComDep" + LibraryExt());
}
std::string DependencyName() { return "ZarnComDep" + LibraryExt(); }

// The current folder of this process for the length of a scope; the child inherits it.
class ScopedCurrentFolder {
 public:
  explicit ScopedCurrentFolder(const path& folder) : saved_(test::fs::current_path()) {
    test::fs::current_path(folder);
  }
  ~ScopedCurrentFolder() { test::fs::current_path(saved_); }

 private:
  path saved_;
};

// The marks the planted copies left: the folders where some process loaded one.
std::vector<std::string> Marks(const std::vector<path>& folders) {
  std::vector<std::string> marked;
  for (const path& folder : folders) {
    if (test::fs::exists(folder / (DependencyName() + ".loaded"))) {
      marked.push_back(folder.filename().string());
    }
  }
  return marked;
}

// The planted library marks its load: loaded here directly, it leaves the mark the tests below
// look for, so a missing mark means it was not loaded.
TEST(ServerLibraries, ThePlantedLibraryMarksItsLoad) {
  test::ScopedTempDir tmp;
  const path planted = tmp.path() / DependencyName();
  test::fs::copy_file(BuiltDependency("planted"), planted);
  const HMODULE module = Api().LoadLibraryA(test::ProgramPath(planted).c_str());
  ASSERT_NE(module, nullptr);
  Api().FreeLibrary(module);
  EXPECT_EQ(Marks({tmp.path()}), std::vector<std::string>{tmp.path().filename().string()});
}

// The child, run from a copy of the program in a scratch folder with a planted library beside it,
// a planted one in the current folder and one in a folder first on PATH. The server registers
// with the library beside it; none of the planted ones is loaded. Without its own library beside
// it, the server does not register and the one beside the program is not taken in its place.
TEST(ServerLibraries, TheServerFindsItsLibraryBesideItAndNoPlantedOne) {
  struct Case {
    const char* name;
    bool dependencyBesideServer;
    bool registers;
  };
  const Case cases[] = {
      {"the server's own library lies beside it", true, true},
      {"the server's own library is missing", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::ScopedTempDir tmp;
    const path serverDir = tmp.path() / "server";
    const path exeDir = tmp.path() / "program";
    const path cwdDir = tmp.path() / "current";
    const path pathDir = tmp.path() / "onpath";
    for (const path& d : {serverDir, exeDir, cwdDir, pathDir}) test::fs::create_directories(d);
    const path server = serverDir / ("Server" + LibraryExt());
    test::fs::copy_file(BuiltServer(), server);
    if (c.dependencyBesideServer) {
      test::fs::copy_file(BuiltDependency("comdep"), serverDir / DependencyName());
    }
    const path exe = exeDir / test::ProgramExe().filename();
    test::fs::copy_file(test::ProgramExe(), exe);
    // Planted only where the program must not look when its own one is missing: beside the
    // program. The current folder and PATH come after the system's folders in the altered
    // search, as with regsvr32; they are planted in the first case, where the server's own
    // library is found first.
    std::vector<path> planted = {exeDir};
    if (c.dependencyBesideServer) planted.insert(planted.end(), {cwdDir, pathDir});
    for (const path& d : planted) {
      test::fs::copy_file(BuiltDependency("planted"), d / DependencyName());
    }
    const char* oldPath = std::getenv("PATH");
    const std::string searchPath = test::ProgramPath(pathDir) +
                                   (test::IsWindowsBuild() ? ";" : ":") +
                                   (oldPath != nullptr ? oldPath : "");
    const path output = tmp.path() / "output.txt";
    test::RunResult result;
    {
      ScopedCurrentFolder current(cwdDir);
      result =
          test::RunProgram(exe, {kRegistrationChildArgument, "register", test::ProgramPath(server)},
                           {{"PATH", searchPath}}, 60000, output);
    }
    ASSERT_TRUE(result.finished);
    const std::string said = test::ReadBytes(output);
    SCOPED_TRACE("child said: " + said);
    if (c.registers) {
      EXPECT_EQ(result.exitCode, 0);
      EXPECT_NE(said.find("registration result 0x00000000"), std::string::npos);
    } else {
      EXPECT_NE(result.exitCode, 0);
      EXPECT_EQ(said.find("registration result 0x00000000"), std::string::npos);
    }
    EXPECT_EQ(Marks(planted), std::vector<std::string>{});
  }
}

}  // namespace
}  // namespace zarn
