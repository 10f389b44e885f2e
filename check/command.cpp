#include "check/command.h"

#include "check/create_logs.h"
#include "check/findings.h"
#include "check/folder_check.h"
#include "check/signing.h"

#ifndef ZARN_VERSION
#define ZARN_VERSION "unknown"
#endif

namespace zarn::check {
namespace {

constexpr int kCannotCheck = 2;

const char* const kUsage =
    "Usage: zarncheck [--json] [--windows DIR] [--public-key KEY] FOLDER\n"
    "       zarncheck --create-logs FOLDER\n"
    "       zarncheck --new-key KEYFILE\n"
    "       zarncheck --sign KEYFILE FOLDER\n"
    "\n"
    "Checks an update folder before any workstation runs it: its Update.ini as the updater\n"
    "will read it, the files its lists copy, and the versions its logs report. With --windows,\n"
    "also the version files and language files of that Windows directory. The logs are written\n"
    "by the workstations, and any of their users can add lines: what they report is a hint only.\n"
    "\n"
    "Each finding is one line: file:line: severity: [section] key: what the run will do.\n"
    "Probably meant: what the file was meant to say. (kind)\n"
    "\n"
    "A folder with Update.sha256 is checked as a workstation checks it: every file the\n"
    "lists name must be in it with its hash.\n"
    "\n"
    "  --windows DIR  check the version and language files in DIR against the folder\n"
    "  --public-key KEY  also check Update.sha256.sig with KEY (a PublicKey value)\n"
    "  --new-key KEYFILE  make a key pair: the private key goes to KEYFILE (PKCS#8 PEM),\n"
    "                 the PublicKey= line for the version files is printed\n"
    "  --sign KEYFILE FOLDER  write Update.sha256 and Update.sha256.sig for Update.ini and\n"
    "                 the files its lists copy (Update.ini needs Client= in [Update])\n"
    "  --json         print the findings as JSON\n"
    "  --create-logs  create LogFile.txt and ErrorLog.txt in FOLDER with the header a run\n"
    "                 writes, so that users can be given the right to append to them alone;\n"
    "                 a log that exists is left as it is\n"
    "  --help         print this help\n"
    "  --version      print the version\n"
    "\n"
    "Exit code: 0 no finding, 1 warnings only, 2 errors or the folder cannot be checked.\n"
    "With --create-logs: 0 when both logs are there, 2 otherwise.\n";

int Usage(std::FILE* err, const std::string& problem) {
  std::fprintf(err, "zarncheck: %s\n\n%s", problem.c_str(), kUsage);
  return kCannotCheck;
}

int CreateLogsCommand(const std::string& folder, std::FILE* out, std::FILE* err) {
  std::vector<CreatedLog> logs;
  std::string problem;
  if (!CreateLogs(folder, &logs, &problem)) {
    std::fprintf(err, "zarncheck: %s\n", problem.c_str());
    return kCannotCheck;
  }
  bool all = true;
  for (const CreatedLog& log : logs) {
    if (log.created) {
      std::fprintf(out, "%s: created with its header\n", log.path.c_str());
    } else if (log.existed) {
      std::fprintf(out, "%s: exists, left as it is\n", log.path.c_str());
    } else {
      std::fprintf(err, "zarncheck: %s: %s\n", log.path.c_str(), log.problem.c_str());
      all = false;
    }
  }
  if (all) {
    std::fputs(
        "Give the workstations' users the right to append to these two files and no other right "
        "in the folder (README, Deploying).\n",
        out);
  }
  return all ? 0 : kCannotCheck;
}

}  // namespace

int RunCheckCommand(const std::vector<std::string>& args, std::FILE* out, std::FILE* err) {
  CheckRequest request;
  bool json = false;
  bool createLogs = false;
  bool haveFolder = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--help" || arg == "-h" || arg == "/?") {
      std::fputs(kUsage, out);
      return 0;
    }
    if (arg == "--version") {
      std::fprintf(out, "zarncheck %s\n", ZARN_VERSION);
      return 0;
    }
    if (arg == "--new-key") {
      if (i + 2 != args.size()) return Usage(err, "--new-key needs one file and nothing else");
      return NewKeyCommand(args[i + 1], out, err);
    }
    if (arg == "--sign") {
      if (i + 3 != args.size()) return Usage(err, "--sign needs a key file and a folder");
      return SignCommand(args[i + 1], args[i + 2], out, err);
    }
    if (arg == "--public-key") {
      if (i + 1 >= args.size() || args[i + 1].empty())
        return Usage(err, "--public-key needs a key");
      request.publicKey = args[++i];
    } else if (arg == "--json") {
      json = true;
    } else if (arg == "--create-logs") {
      createLogs = true;
    } else if (arg == "--windows") {
      if (i + 1 >= args.size()) return Usage(err, "--windows needs a folder");
      request.windowsDir = args[++i];
    } else if (arg.size() > 1 && arg[0] == '-' && arg != "--") {
      return Usage(err, "unknown option " + arg);
    } else if (!haveFolder) {
      request.folder = arg == "--" && i + 1 < args.size() ? args[++i] : arg;
      haveFolder = true;
    } else {
      return Usage(err, "one update folder at a time");
    }
  }
  if (!haveFolder || request.folder.empty()) return Usage(err, "which update folder?");
  if (createLogs) {
    if (json || !request.windowsDir.empty() || !request.publicKey.empty()) {
      return Usage(err, "--create-logs takes the folder alone");
    }
    return CreateLogsCommand(request.folder, out, err);
  }

  std::vector<Finding> findings;
  std::string problem;
  bool verified = false;
  request.signatureVerified = &verified;
  if (!CheckFolder(request, &findings, &problem)) {
    std::fprintf(err, "zarncheck: %s\n", problem.c_str());
    return kCannotCheck;
  }
  if (json) {
    std::fputs(FormatJson(findings).c_str(), out);
  } else {
    int errors = 0;
    for (const Finding& f : findings) {
      std::fprintf(out, "%s\n", FormatText(f).c_str());
      if (f.severity() == Severity::kError) ++errors;
    }
    if (verified) {
      std::fprintf(out, "%s: the signature verifies with the key\n",
                   Shown(request.folder, "Update.sha256.sig").c_str());
    }
    std::fprintf(out, "%s: %d error(s), %d warning(s)\n", request.folder.c_str(), errors,
                 static_cast<int>(findings.size()) - errors);
  }
  return ExitCodeOf(findings);
}

}  // namespace zarn::check
