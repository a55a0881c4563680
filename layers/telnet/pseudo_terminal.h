// A pseudo-terminal pair in raw mode for one call, and the node's COM1 entry
// pointed at its slave.
#pragma once

#include <optional>
#include <string>

namespace taviron::telnet {

// Owns both ends: the destructor closes them. Move-only.
struct PseudoTerminal {
  int master = -1;
  int slave = -1;
  std::string slavePath;

  PseudoTerminal() = default;
  ~PseudoTerminal();
  PseudoTerminal(PseudoTerminal&& other) noexcept;
  PseudoTerminal& operator=(PseudoTerminal&& other) noexcept;
  PseudoTerminal(const PseudoTerminal&) = delete;
  PseudoTerminal& operator=(const PseudoTerminal&) = delete;
};

// Opens a pair (master non-blocking, close-on-exec, slave in raw mode and kept
// open so that the master does not report a hang-up before the door opens it).
std::optional<PseudoTerminal> OpenPseudoTerminal(std::string& error);

// Points DOOR_DIR/COM1 at slavePath: a temporary symlink renamed over COM1, so
// a door opening it sees the old link or the new one, never none.
bool LinkComEntry(const std::string& doorDir, const std::string& slavePath, std::string& error);

// Removes DOOR_DIR/COM1 if it still names slavePath, so that no later program
// finds a link to a pseudo-terminal that is gone (its number is reused by the
// next terminal opened on the machine).
void UnlinkComEntry(const std::string& doorDir, const std::string& slavePath);

// DOOR_DIR/COM1 pointed at a line for as long as the owner lives: removed
// (if it still names that line) when it is destroyed or Unlink is called.
class ComEntry {
 public:
  ComEntry() = default;
  ~ComEntry() { Unlink(); }
  ComEntry(const ComEntry&) = delete;
  ComEntry& operator=(const ComEntry&) = delete;

  bool Link(const std::string& doorDir, const std::string& linePath, std::string& error);
  void Unlink();

 private:
  std::string doorDir_;
  std::string linePath_;
};

}  // namespace taviron::telnet
