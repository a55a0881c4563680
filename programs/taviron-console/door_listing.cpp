// Finding the doors to attach to and asking each for one look at its screen.
#include "programs/taviron-console/door_listing.h"

#include <cstdlib>
#include <filesystem>
#include <set>

#include "layers/console_protocol/screen_frame.h"
#include "layers/platform/linux/terminal/cp437.h"
#include "layers/platform/trim.h"
#include "programs/taviron-console/door_caller.h"
#include "programs/taviron-console/door_connection.h"

namespace taviron::console_client {

namespace cp = console_protocol;
namespace fs = std::filesystem;

namespace {

// Walks the searched directories for console sockets, then asks each door found for one look and
// prints its path, holder, caller and some of its screen. ListDoors gathers the directories
// through Collect into an ordered set and hands each to Describe, which prints nothing until the
// greeting is accepted. The order of messages is fixed: Hello goes out, Welcome comes back, then
// one Screen. This wait applies to each of the two replies, so one silent door can hold up the
// list.
constexpr auto kPeekWait = std::chrono::milliseconds(2000);

std::string RowText(const cp::ScreenState& screen, int row) {
  std::string bytes;
  for (int column = 1; column <= cp::kColumns; ++column) {
    bytes.push_back(static_cast<char>(screen.At(row, column).character));
  }
  std::string text;
  // The length 2 is given because the set holds a zero byte, which would otherwise end the literal
  // after the space. A row of only blanks and zero bytes becomes empty, which Describe relies on
  // to skip it.
  for (const char byte : platform::Trim(bytes, std::string_view(" \0", 2))) {
    text += platform::linux_host::Cp437ToUtf8(static_cast<std::uint8_t>(byte));
  }
  return text;
}

void Collect(const fs::path& root, int depth, std::set<fs::path>& doors) {
  std::error_code error;
  if (fs::is_socket(fs::symlink_status(root / cp::kSocketName, error))) {
    // The resolved path makes a directory reached from two roots one entry, such as "." when that
    // is /srv/bbs itself.
    doors.insert(fs::weakly_canonical(root, error));
  }
  if (depth == 0) return;
  for (fs::directory_iterator it(root, fs::directory_options::skip_permission_denied, error), end;
       !error && it != end; it.increment(error)) {
    // Links to directories are not followed, so a link back up the tree cannot cause repeats. From
    // depth 2, /srv/bbs reaches node1 at 1 and node1/door at 0.
    if (it->is_directory(error) && !it->is_symlink(error)) Collect(it->path(), depth - 1, doors);
  }
}

// One door's line and what its screen shows; false when nobody answered.
bool Describe(const fs::path& directory, std::ostream& out) {
  DoorConnection door;
  if (door.Connect(directory.string()) != DoorConnection::Outcome::Connected) return false;
  if (!door.Send(cp::EncodeHello(cp::Hello{cp::kVersion, cp::kHelloPeek, SysopName()}))) {
    return false;
  }
  const auto welcome = door.Receive(kPeekWait);
  if (!welcome || welcome->type != cp::Type::Welcome) return false;
  const auto greeting = cp::DecodeWelcome(welcome->payload);
  if (!greeting || greeting->version != cp::kVersion) return false;
  const auto frame = door.Receive(kPeekWait);
  cp::ScreenState screen;
  // A missing or unusable frame only drops the screen lines; the door is still listed.
  const bool shown =
      frame && frame->type == cp::Type::Screen && cp::ApplyFrame(frame->payload, screen);
  out << directory.string();
  if (!greeting->holder.empty()) out << "  (attached: " << greeting->holder << ")";
  out << "\n";
  if (const auto caller = CallerOf(directory)) out << "    caller: " << *caller << "\n";
  if (shown) {
    out << "    status: " << RowText(screen, cp::kRows) << "\n";
    for (int row = 1; row < cp::kRows; ++row) {
      const std::string text = RowText(screen, row);
      if (text.empty()) continue;
      out << "    screen: " << text << "\n";
      break;
    }
  }
  return true;
}

}  // namespace

std::vector<std::string> SearchedDirectories() {
  const char* path = std::getenv("TAVIRON_CONSOLE_PATH");
  std::string list = path != nullptr ? path : ".:/srv/bbs";
  std::vector<std::string> roots;
  std::size_t start = 0;
  for (;;) {
    const std::size_t colon = list.find(':', start);
    // For ".:/srv/bbs" the first colon is at 1, giving "."; the next search starts at 2, finds
    // none, and substr runs to the end of the list.
    const std::string entry = list.substr(start, colon - start);
    if (!entry.empty()) roots.push_back(entry);
    if (colon == std::string::npos) break;
    start = colon + 1;
  }
  return roots;
}

int ListDoors(const std::vector<std::string>& roots, std::ostream& out) {
  std::set<fs::path> doors;
  for (const std::string& root : roots) Collect(root, 2, doors);
  int listed = 0;
  for (const fs::path& door : doors) {
    if (Describe(door, out)) ++listed;
  }
  return listed;
}

}  // namespace taviron::console_client
