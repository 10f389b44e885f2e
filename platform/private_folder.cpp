#include "platform/private_folder.h"

namespace zarn {

const char* DescribePrivateFolderState(PrivateFolderState state) {
  switch (state) {
    case PrivateFolderState::kReady:
      return "is ready";
    case PrivateFolderState::kCannotCreate:
      return "could not be made";
    case PrivateFolderState::kIsLink:
      return "is a link";
    case PrivateFolderState::kForeignOwner:
      return "is owned by another account";
    case PrivateFolderState::kOthersMayWrite:
      return "may be written by other accounts";
  }
  return "is in an unknown state";
}

}  // namespace zarn
