#pragma once

#include <mutex>
#include <string>
#include <vector>

namespace platform {

// Modal messages to the user (a message box with an OK button). Showing one blocks the
// calling thread until the user has seen it.
class MessageService {
  public:
    virtual ~MessageService() = default;
    virtual void ShowMessage(const std::string& text) = 0;
    // A piece of the user's work has ended (an upgrade run, a version report). A service that
    // shows a text once per piece of work shows it again after this; the others ignore it.
    virtual void WorkEnded() {}
};

// One piece of the user's work: its end is told to the message service on every way out.
class MessageWork {
  public:
    explicit MessageWork(MessageService& messages) : messages_(messages) {}
    ~MessageWork() { messages_.WorkEnded(); }
    MessageWork(const MessageWork&) = delete;
    MessageWork& operator=(const MessageWork&) = delete;

  private:
    MessageService& messages_;
};

// Without a window: the text as one line on standard error, after the caption and ": ".
// The caption is the executable's name without extension, as the program sets no title of
// its own; an empty caption leaves the text alone on its line.
class StderrMessageService final : public MessageService {
  public:
    explicit StderrMessageService(std::string caption = "") : caption_(std::move(caption)) {}
    void ShowMessage(const std::string& text) override;
    const std::string& Caption() const { return caption_; }

  private:
    std::string caption_;
};

// Keeps every message, for tests.
class RecordingMessageService final : public MessageService {
  public:
    void ShowMessage(const std::string& text) override;
    std::vector<std::string> Messages() const;
    void Clear();

  private:
    mutable std::mutex mutex_;
    std::vector<std::string> messages_;
};

}  // namespace platform
