// A do-nothing program that imports the same system DLLs as the product (user32, gdi32, shell32,
// imagehlp, advapi32): under Wine the loading of those DLLs is most of a start, so this second
// baseline tells the product's own start-up cost apart from theirs.
#include <windows.h>
#include <imagehlp.h>
#include <shellapi.h>

int main(int argc, char**) {
  // Never true: the calls exist only so that the linker imports their DLLs.
  if (argc > 1000) {
    MessageBoxA(nullptr, "", "", 0);
    GetStockObject(0);
    ShellExecuteA(nullptr, nullptr, nullptr, nullptr, nullptr, 0);
    MakeSureDirectoryPathExists("");
    HANDLE token = nullptr;
    OpenProcessToken(GetCurrentProcess(), 0, &token);
  }
  return 0;
}
