// The attached view: frames from the door go into a screen model that the
// local console's renderer draws, keys from the terminal go to the door.
#include "programs/taviron-console/attached_view.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>

#include "layers/console_protocol/screen_frame.h"
#include "layers/platform/linux/terminal/terminal.h"
#include "layers/platform/screen_model.h"
#include "layers/process/poll_timeout.h"

namespace taviron::console_client {

namespace cp = console_protocol;
using platform::linux_host::TerminalConsole;
using Clock = std::chrono::steady_clock;

namespace {

// Runs one poll loop between the sysop's terminal and the door. Messages queued in the
// DoorConnection pass through TakeMessages into View, which keeps the door's screen and copies it
// into the model that the console presents; keys go the other way as EncodeKeys messages.
// TakeMessages runs once before the first poll, because messages already queued would not wake it,
// and again after each Pump. Each way out passes through View::Finish, so the terminal is restored
// before the result is returned.
constexpr auto kHelpTime = std::chrono::seconds(3);
constexpr auto kByeWait = std::chrono::milliseconds(1000);
// The help's colours: bright white on blue, unlike any status layout.
constexpr std::uint8_t kHelpAttribute = cp::Attribute(15, 1);

// Keeps the screen twice: screen_ as the door's frames leave it and model_ as it is drawn. The
// help is laid over model_ alone, so the covered row comes back with the next Render and the door
// need not send it again.
class View {
 public:
  // The help's time runs from here, not from the first frame.
  View(std::unique_ptr<TerminalConsole> console, const std::string& help)
      : console_(std::move(console)), help_(help), helpUntil_(Clock::now() + kHelpTime) {}

  TerminalConsole& Console() { return *console_; }
  bool HelpShown() const { return helpShown_; }
  int HelpLeftMs() const { return process::MillisecondsUntil(helpUntil_); }
  void EndHelp() {
    // Called for each batch of keys, so without this test typing would redraw the screen every
    // time.
    if (!helpShown_) return;
    helpShown_ = false;
    Render();
  }
  // Applies a frame; false when it is malformed.
  bool Apply(std::string_view payload) {
    if (!cp::ApplyFrame(payload, screen_)) return false;
    haveScreen_ = true;
    return true;
  }
  void Render() {
    // Before the first good frame there is nothing to draw, so the help waits for it too, and
    // Finish then only shuts the console down.
    if (!haveScreen_) return;
    for (int row = 1; row <= cp::kRows; ++row) {
      for (int column = 1; column <= cp::kColumns; ++column) {
        cp::FrameCell cell = screen_.At(row, column);
        // The help takes the whole bottom row, one byte to a cell. With a help of 30 bytes, column
        // 30 shows help_[29] and the columns from 31 on are blanks in the help's colours.
        if (helpShown_ && row == cp::kRows) {
          const auto at = static_cast<std::size_t>(column - 1);
          cell = {static_cast<std::uint8_t>(at < help_.size() ? help_[at] : ' '), kHelpAttribute};
        }
        model_.SetCell(row, column,
                       platform::Cell{cell.character,
                                      static_cast<std::uint8_t>(cp::ForegroundOf(cell.attribute)),
                                      static_cast<std::uint8_t>(cp::BackgroundOf(cell.attribute))});
      }
    }
    model_.MoveCursor(screen_.cursorRow, screen_.cursorColumn);
    model_.ShowCursor(screen_.cursorVisible);
    model_.SetCursorShape(screen_.shapeStart, screen_.shapeEnd);
    console_->Present(model_);
  }
  // Leaves the terminal with the door's last screen in view.
  void Finish() {
    // Cleared before the last Render so that the door's own bottom row is what stays in view; the
    // drawing must come before Shutdown.
    helpShown_ = false;
    Render();
    console_->Shutdown();
  }

 private:
  std::unique_ptr<TerminalConsole> console_;
  std::string help_;
  Clock::time_point helpUntil_;
  bool helpShown_ = true;
  bool haveScreen_ = false;
  cp::ScreenState screen_;
  platform::ScreenModel model_;
};

// BadInput and WrongVersion leave the switch, as would a value outside the enumerators, and all of
// them end as BadInput.
AttachEnd EndOf(cp::ByeReason reason) {
  switch (reason) {
    case cp::ByeReason::SessionEnded:
      return AttachEnd::SessionEnded;
    case cp::ByeReason::TakenOver:
      return AttachEnd::TakenOver;
    case cp::ByeReason::Detached:
      return AttachEnd::Detached;
    case cp::ByeReason::BadInput:
    case cp::ByeReason::WrongVersion:
      break;
  }
  return AttachEnd::BadInput;
}

// Handles what the door has sent; an end when it said goodbye or sent garbage.
std::optional<AttachResult> TakeMessages(DoorConnection& door, View& view) {
  bool changed = false;
  std::optional<AttachResult> end;
  // Stops at the first message that ends the session and leaves later ones unread. Several Screen
  // messages in one batch cost a single Render, through changed.
  while (!end) {
    const auto message = door.Next();
    if (!message) break;
    switch (message->type) {
      case cp::Type::Screen:
        if (!view.Apply(message->payload)) end = AttachResult{AttachEnd::BadInput, ""};
        changed = true;
        break;
      case cp::Type::Beep: {
        [[maybe_unused]] const ssize_t rung = ::write(STDOUT_FILENO, "\a", 1);
        break;
      }
      case cp::Type::Bye: {
        const auto bye = cp::DecodeBye(message->payload);
        end = bye ? AttachResult{EndOf(bye->reason), bye->text}
                  : AttachResult{AttachEnd::BadInput, ""};
        break;
      }
      default:
        end = AttachResult{AttachEnd::BadInput, ""};
        break;
    }
  }
  // Looked at only after the queue is empty, so a goodbye that came just before the socket closed
  // gives its own reason instead of Lost. A failed stream counts before a closed one.
  if (!end && door.Failed()) end = AttachResult{AttachEnd::BadInput, ""};
  if (!end && door.Closed()) end = AttachResult{AttachEnd::Lost, ""};
  if (end) {
    view.Finish();
  } else if (changed) {
    view.Render();
  }
  return end;
}

AttachResult Detach(DoorConnection& door, View& view) {
  door.Send(cp::Frame(cp::Type::Detach, ""));
  // Set once, outside the loop, so a door that keeps sending frames cannot stretch the wait beyond
  // a second.
  const auto deadline = Clock::now() + kByeWait;
  // The door's last frames and its goodbye.
  for (;;) {
    const int left = process::MillisecondsUntil(deadline);
    if (left <= 0) break;
    pollfd readable{door.Descriptor(), POLLIN, 0};
    if (::poll(&readable, 1, left) <= 0) break;
    door.Pump();
    if (auto end = TakeMessages(door, view)) {
      // After a request to detach, a door that closes without a goodbye has done what was asked.
      // Other ends, such as SessionEnded, are passed on as they are.
      if (end->end == AttachEnd::Lost) end->end = AttachEnd::Detached;
      return *end;
    }
  }
  view.Finish();
  return {AttachEnd::Detached, ""};
}

}  // namespace

AttachResult RunAttached(DoorConnection& door, const std::string& help) {
  View view(TerminalConsole::Open(), help);
  if (auto end = TakeMessages(door, view)) return *end;  // what came with the welcome
  for (;;) {
    pollfd watched[2] = {{view.Console().InputDescriptor(), POLLIN, 0},
                         {door.Descriptor(), POLLIN, 0}};
    // While the help is up, the poll wakes when its time is over; afterwards it waits without
    // limit.
    const int ready = ::poll(watched, 2, view.HelpShown() ? view.HelpLeftMs() : -1);
    if (ready < 0) {
      // A signal, such as a change of the window's size: drawn again at once.
      view.Render();
      continue;
    }
    // Tested after every successful poll, not just on a timeout, so steady traffic from the door
    // cannot keep the help on the screen.
    if (view.HelpShown() && view.HelpLeftMs() == 0) view.EndHelp();
    if (watched[1].revents != 0) {
      door.Pump();
      if (auto end = TakeMessages(door, view)) return *end;
    }
    if (watched[0].revents == 0) continue;
    // Whole keys per message: an extended key is never split.
    std::string chunk;
    bool typed = false;
    while (view.Console().KeyWaiting()) {
      const std::string key = view.Console().ReadKey();
      if (key.size() == 1 && key[0] == kDetachKey) {
        // Keys typed ahead of the detach key still reach the door, and before the Detach message.
        if (!chunk.empty()) door.Send(cp::EncodeKeys(chunk));
        return Detach(door, view);
      }
      // Tested before the key is added: with one byte of room left and a key of two bytes, the
      // chunk is sent and the key begins the next message whole.
      if (chunk.size() + key.size() > cp::kMaxKeyBytes) {
        door.Send(cp::EncodeKeys(chunk));
        chunk.clear();
      }
      chunk += key;
      typed = true;
    }
    if (!chunk.empty()) door.Send(cp::EncodeKeys(chunk));
    if (typed) view.EndHelp();
    // Comes after the send above, so the last keys read are not lost. No goodbye is waited for
    // here, unlike in Detach.
    if (view.Console().InputDescriptor() < 0) {
      // The sysop's terminal went away: the door runs on.
      door.Send(cp::Frame(cp::Type::Detach, ""));
      view.Finish();
      return {AttachEnd::Detached, ""};
    }
  }
}

}  // namespace taviron::console_client
