#pragma once

#include <mutex>
#include <set>
#include <string>

#include "platform/MessageService.h"

namespace app {

class QtUiLoop;

// Modal message boxes of the interactive program, captioned with the executable's name and
// with an OK button; the caller waits until the box is closed. On the application's thread a
// box is shown at once, whether or not the loop runs yet; from another thread it is shown on
// the running loop. While a box is open the loop's posted tasks (reports, device
// notifications) wait until the work that opened it has returned to the loop. Without a
// running loop (another thread before the loop runs, or after the window has closed) the text
// goes to standard error instead, so a caller never hangs.
//
// A text is shown once per piece of work (an upgrade run, a version report; the start, up to
// the end of its version report, counts as one): the boxes name no file, and a repeat would
// only make the user close the same box again.
class QtMessageService final : public platform::MessageService {
  public:
    // caption: the title of every box; empty: the application's name.
    QtMessageService(QtUiLoop& loop, std::string caption);
    void ShowMessage(const std::string& text) override;
    void WorkEnded() override;

  private:
    // On the loop thread.
    void ShowBox(const std::string& text);

    QtUiLoop& loop_;
    platform::StderrMessageService stderr_;
    std::mutex shownMutex_;
    std::set<std::string> shown_;  // the texts of the piece of work under way
};

}  // namespace app
