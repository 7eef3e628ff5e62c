#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <atomic>
#include <thread>
#include <vector>

#include "app/qt/AboutDlg.h"
#include "app/qt/QtMessageService.h"
#include "app/qt/QtUiLoop.h"
#include "support/QtLoop.h"

using app::QtMessageService;
using app::QtUiLoop;
using testsupport::RunLoopFor;
using testsupport::RunLoopUntil;

namespace {

// What a message box showed before it was closed.
struct SeenBox {
    bool seen = false;
    QString title, text;
    QMessageBox::StandardButtons buttons;
};

// Closes every modal message box that appears while it lives, noting what the last one showed.
class BoxCloser {
  public:
    BoxCloser() {
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                seen_ = {true, box->windowTitle(), box->text(), box->standardButtons()};
                box->accept();
            }
        });
        timer_.start(1);
    }
    const SeenBox& Seen() const { return seen_; }
    void Forget() { seen_ = {}; }

  private:
    QTimer timer_;
    SeenBox seen_;
};

class QtMessageServiceTest : public ::testing::Test {
  protected:
    app::QtUiLoop loop_;
    QtMessageService service_{loop_, "quillon"};
    BoxCloser closer_;
};

}  // namespace

TEST_F(QtMessageServiceTest, RefusedStartIsABoxCaptionedWithTheExecutableName) {
    testing::internal::CaptureStderr();
    service_.ShowMessage("Quillon is running!");
    // (The offscreen platform may note what it does not support.)
    EXPECT_EQ(testing::internal::GetCapturedStderr().find("Quillon is running!"),
              std::string::npos);
    EXPECT_TRUE(closer_.Seen().seen);
    EXPECT_EQ(closer_.Seen().title, "quillon");
    EXPECT_EQ(closer_.Seen().text, "Quillon is running!");
    EXPECT_EQ(closer_.Seen().buttons, QMessageBox::Ok);
}

// "At start-up": before the loop first runs; "after start-up": once it has run and ended (the
// window has closed).
TEST_F(QtMessageServiceTest, ABoxOnTheApplicationsThreadFromAnotherOnlyThroughTheRunningLoop) {
    struct Case {
        const char* name;
        bool startUpOver;
        bool otherThread;
        bool loopRuns;
        bool box;  // else a line on standard error
    };
    const Case cases[] = {{"another thread at start-up", false, true, false, false},
                          {"the application's thread after start-up", true, false, false, true},
                          {"another thread after start-up", true, true, false, false},
                          {"another thread while the loop runs", true, true, true, true}};
    const std::string text = "Please shutdown Orvanta Tessaly";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.startUpOver) RunLoopFor(loop_, 1);
        QtMessageService service(loop_, "quillon");
        closer_.Forget();
        testing::internal::CaptureStderr();
        if (c.loopRuns) {
            std::thread writer;
            std::atomic<bool> shown{false};
            loop_.Post([&] {
                writer = std::thread([&] {
                    service.ShowMessage(text);
                    shown = true;
                });
            });
            EXPECT_TRUE(RunLoopUntil(loop_, [&] { return shown.load(); }));
            writer.join();
        } else if (c.otherThread) {
            std::thread([&] { service.ShowMessage(text); }).join();
        } else {
            service.ShowMessage(text);
        }
        const std::string errors = testing::internal::GetCapturedStderr();
        if (c.box) {
            // (The offscreen platform may note what it does not support.)
            EXPECT_EQ(errors.find(text), std::string::npos);
            EXPECT_EQ(closer_.Seen().text.toStdString(), text);
        } else {
            EXPECT_EQ(errors, "quillon: " + text + "\n");
        }
        QApplication::processEvents();
        EXPECT_EQ(closer_.Seen().seen, c.box);
    }
}

// A task posted while a message box is open (a report, a device notification) waits until the
// work that opened the box has returned to the loop, through a second box of that work too, and
// also where that work ran before the loop did (the start); another modal dialog, the About box,
// holds nothing back.
TEST(QtMessageServiceHold, PostedTasksWaitForTheWorkUnderAMessageBox) {
    const struct {
        const char* what;
        bool messageBoxes, beforeTheLoop;
        std::vector<std::string> order;
    } cases[] = {
        {"two message boxes", true, false, {"returned", "posted"}},
        {"two message boxes before the loop runs", true, true, {"returned", "posted"}},
        {"the About box", false, false, {"posted", "returned"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QtUiLoop loop;
        QtMessageService service(loop, "quillon");
        std::vector<std::string> order;
        QTimer closer;
        QObject::connect(&closer, &QTimer::timeout, [] {
            if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
                dialog->accept();
        });
        const auto work = [&] {
            closer.start(40);
            QTimer::singleShot(10, [&] { loop.Post([&] { order.push_back("posted"); }); });
            if (c.messageBoxes) {
                service.ShowMessage("error");
                service.ShowMessage("ini file create failed！");
            } else {
                app::CAboutDlg about;
                about.exec();
            }
            order.push_back("returned");
        };
        if (c.beforeTheLoop) {
            work();
        } else {
            loop.Post(work);
        }
        EXPECT_TRUE(RunLoopUntil(loop, [&] { return order.size() == 2; }));
        EXPECT_EQ(order, c.order);
    }
}
