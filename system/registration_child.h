// COM server registration in a child process. The program starts itself again (the same exe,
// GetModuleFileNameA) with a private first argument that no deployment passes; the child loads
// the library, runs its entry point, reports the HRESULT on its standard output and ends with it
// as its exit code. The same exe and no helper program beside it: the product stays one file
// that an admin copies, and the child has the parent's bitness, so it loads the same 32-bit
// servers. A server that crashes, calls ExitProcess or hangs takes only the child with it.
#pragma once

#include <cstdint>
#include <string>

namespace zarn {

// The private argument, first on the child's command line.
extern const char kRegistrationChildArgument[];

// True when the arguments are those of a registration child: the private argument, "register"
// or "unregister", and the library's path, nothing more. Any other arguments are ignored and
// the program makes its ordinary run.
bool IsRegistrationChild(int argc, const char* const* argv);

// The child's work; its result is the process's exit code (the HRESULT).
int RunRegistrationChild(int argc, const char* const* argv);

// The parent's side: starts the child and waits for it at most timeoutMs (a negative value is
// a very long wait, as the DWORD it becomes), ending it when the time is up. True only when the
// child ended by itself within the time-out and reported S_OK from the entry point.
bool RegisterServerInChild(const std::string& path, bool reg, std::int32_t timeoutMs);

// A command-line argument quoted so that the C runtime's rules give it back unchanged.
std::string QuoteArgument(const std::string& argument);

}  // namespace zarn
