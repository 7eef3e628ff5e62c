// The dialog's message boxes as a technician meets them: shown from the start on, each text once
// per piece of work, and a bridge that comes or goes under one handled after the work under it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "app/StdOut.h"
#include "app/qt/QtMessageService.h"
#include "app/qt/QtUiLoop.h"
#include "bridge/HidDevice.h"
#include "platform/Clock.h"
#include "sim/SimHotPlugSource.h"
#include "sim/SimWorld.h"
#include "sim/gt9xxx/Gt9xxxConfigFiles.h"
#include "support/QtLoop.h"
#include "support/SimGt911Program.h"
#include "support/TempFolder.h"
#include "support/TestDialog.h"
#include "touch/ChipIniReader.h"

namespace {

// Ends the process, naming the stage, when a test has not ended within its bound: a dialog that
// hangs on its UI thread cannot be given up on in any other way.
class Watchdog {
  public:
    explicit Watchdog(std::function<std::string()> stage)
        : stage_(std::move(stage)), thread_([this] { Watch(); }) {}
    ~Watchdog() {
        {
            std::lock_guard<std::mutex> guard(mutex_);
            over_ = true;
        }
        cv_.notify_all();
        thread_.join();
    }

  private:
    void Watch() {
        std::unique_lock<std::mutex> lock(mutex_);
        if (cv_.wait_for(lock, std::chrono::seconds(60), [this] { return over_; })) return;
        std::fprintf(stderr, "the dialog hangs (stage: %s)\n", stage_().c_str());
        std::abort();
    }

    std::function<std::string()> stage_;
    std::mutex mutex_;
    std::condition_variable cv_;
    bool over_ = false;
    std::thread thread_;
};

// A dialog on the Qt loop over a simulated bench, with its message boxes and device
// notifications, driven as a technician drives it: every message box is found among the
// top-level widgets, noted as "<stage>: <text>" and closed once it has been open holdMs_; the
// test may act while one is open. The stages: "building" (the chip registry), "start" (the
// dialog's start), "idle", then "run" and "after run" as standard output tells them, and
// whatever a test names.
class DialogBench : public ::testing::Test {
  protected:
    // A report's title as "<stage>: <title>", and whether a message box was open when it was
    // logged.
    struct Title {
        std::string text;
        bool underBox;
        size_t openHandles;  // of the bus, when it was logged
    };

    DialogBench() {
        QObject::connect(&boxWatch_, &QTimer::timeout, [this] { LookForBoxes(); });
        boxWatch_.start(2);
    }
    ~DialogBench() override { dialog_.reset(); }

    std::string Stage() {
        std::lock_guard<std::mutex> guard(mutex_);
        return stage_;
    }
    void SetStage(const std::string& stage) {
        std::lock_guard<std::mutex> guard(mutex_);
        stage_ = stage;
    }
    std::vector<std::string> Boxes() {
        std::lock_guard<std::mutex> guard(mutex_);
        return boxes_;
    }
    std::vector<Title> Titles() {
        std::lock_guard<std::mutex> guard(mutex_);
        return titles_;
    }

    // The bench: a bridge 27C6:0102 with `chip` (a [Chip] section and [Faults], or nothing: a
    // chip that does not answer), on virtual time; the program's settings accept the GT911.
    void Bench(const std::string& chip) {
        folder_.Write("System/AppConfigInit.ini",
                      "[VID_LIST]\nVid List=27C6\n[CHIP LIST]\nchip list=GT911\n");
        bench_.Write("sim.ini",
                     "[Bridge]\nVendorId=27C6\nProductId=0102\nVersion=0100\nInterface=1\n" + chip +
                         "[Time]\nVirtual=1\n");
        std::string error;
        world_ = sim::LoadSimWorld((bench_.Path() / "sim.ini").string(),
                                   {steadyClock_, virtualClock_}, error);
        ASSERT_TRUE(world_) << error;
        hotPlug_ = std::make_unique<sim::SimHotPlugSource>(world_->bus);
    }

    // Builds the dialog (its chip registry reads the first settings) and starts it, as the
    // program does before its loop runs.
    void StartDialog() {
        SetStage("building");
        CQuillonDlg::Options options;
        options.log = &log_;
        options.loop = &loop_;
        options.hotPlug = hotPlug_.get();
        dialog_ = std::make_unique<testsupport::TestDialog>(
            world_->bus,
            app::Services{world_->clock, world_->settings, messages_, out_, folder_.Files()},
            options, world_->boot.get());
        SetStage("start");
        dialog_->OnInitDialog();
        SetStage("idle");
    }

    // Runs the loop until the dialog rests with `count` titles logged and no box open.
    bool RunUntilTitles(
        size_t count, const std::function<bool()>& more = [] { return true; }) {
        return testsupport::RunLoopUntil(
            loop_,
            [&] { return Titles().size() >= count && !boxOpen_ && !dialog_->Busy() && more(); },
            30000);
    }
    // Starts an upgrade run from the running loop, as the button does, and runs the loop until
    // the run's thread has ended, the report after it included.
    bool RunUpgrade() {
        bool started = false;
        std::future<void> ended;
        loop_.Post([&] {
            started = dialog_->StartUpgrade();
            ended = std::async(std::launch::async, [this] { dialog_->WaitForUpgrade(); });
        });
        const bool done = testsupport::RunLoopUntil(
            loop_,
            [&] {
                return ended.valid() &&
                       ended.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
            },
            30000);
        return started && done;
    }

    testsupport::TempFolder folder_, bench_;
    platform::SteadyClock steadyClock_;
    platform::VirtualClock virtualClock_{20};
    app::QtUiLoop loop_;
    app::QtMessageService messages_{loop_, "quillon"};
    std::unique_ptr<sim::SimWorld> world_;
    std::unique_ptr<sim::SimHotPlugSource> hotPlug_;
    // Acts while a box is open, given the stage it came in.
    std::function<void(const std::string& stage)> onBox_;
    int holdMs_ = 0;

  private:
    void LookForBoxes() {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(widget);
            if (!box || !box->isVisible()) continue;
            if (!boxOpen_) {
                boxOpen_ = true;
                opened_.start();
                const std::string stage = Stage();
                {
                    std::lock_guard<std::mutex> guard(mutex_);
                    boxes_.push_back(stage + ": " + box->text().toStdString());
                }
                if (onBox_) onBox_(stage);
            }
            if (opened_.elapsed() >= holdMs_) {
                boxOpen_ = false;
                box->accept();
            }
            return;
        }
    }
    void OnStdOut(const std::string& bytes) {
        if (bytes == "Upgrading...\n") SetStage("run");
        if (bytes == "Upgrade success\n" || bytes == "Upgrade failed\n") SetStage("after run");
    }

    class TitleLog final : public LogTarget {
      public:
        explicit TitleLog(DialogBench& test) : test_(test) {}
        void AppendLog(std::string text, int kind) override {
            if (kind != LogTitle) return;
            // The reports run on the UI thread, where the boxes are.
            const bool underBox = QThread::currentThread() == qApp->thread() &&
                                  qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            const size_t handles = test_.world_->bus.OpenHandleCount();
            const std::string stage = test_.Stage();
            std::lock_guard<std::mutex> guard(test_.mutex_);
            test_.titles_.push_back({stage + ": " + text, underBox, handles});
        }
        void AppendLogRes(unsigned, int) override {}

      private:
        DialogBench& test_;
    };

    std::mutex mutex_;
    std::string stage_;
    std::vector<std::string> boxes_;
    std::vector<Title> titles_;
    TitleLog log_{*this};
    ::StdOut out_{platform::CodePage(), [this](const std::string& bytes) { OnStdOut(bytes); }};
    QTimer boxWatch_;
    bool boxOpen_ = false;
    QElapsedTimer opened_;
    Watchdog watchdog_{[this] { return Stage(); }};

  protected:
    std::unique_ptr<testsupport::TestDialog> dialog_;
};

const std::string kGt911 = "[Chip]\nFamily=GT9xxx\nProductId=911\nVersion=1050\n";

// The boxes of the chip's settings readers: the start (the registry's first read and the
// start-up report) is one piece of work, a run another, the report after it a third.
struct OnceCase {
    const char* name;
    std::string chip;
    // What the program folder holds besides its settings: nothing; a configuration; or the
    // GT911's own settings and UI item file, an image and a configuration. With files, a run.
    enum class Files { None, Configuration, Gt911 } files;
    std::vector<std::string> boxes;          // in any order, up to the report after a run
    std::vector<std::string> afterRun = {};  // the report after the run's, in any order
};

void PrintTo(const OnceCase& c, std::ostream* out) { *out << c.name; }

class DialogBoxesOnce : public DialogBench, public ::testing::WithParamInterface<OnceCase> {};

std::vector<std::string> Sorted(std::vector<std::string> texts) {
    std::sort(texts.begin(), texts.end());
    return texts;
}

}  // namespace

TEST_P(DialogBoxesOnce, EachTextIsShownOncePerPieceOfWork) {
    const OnceCase& c = GetParam();
    if (c.files == OnceCase::Files::Gt911) {
        folder_.Write("System/ChipIni/GT911_test.ini", "[Cfg]\nCFGAddr=0x8047\n");
        folder_.Write("System/CfgItem/GT911_A.sc", sim::StoredUiItemFile(sim::Gt911UiItemText()));
        folder_.Write("GT911_1060.bin", testsupport::Gt911Image(0x1060));
    }
    if (c.files != OnceCase::Files::None) {
        folder_.Write("GT911_A.cfg", sim::Gt9xxxCfgText(0x42, 186, false));
    }
    Bench(c.chip);
    StartDialog();
    ASSERT_TRUE(RunUntilTitles(2));
    if (c.files != OnceCase::Files::None) {
        ASSERT_TRUE(RunUpgrade());
    }
    // The report after the run is a piece of work of its own: it shows its texts once more.
    std::vector<std::string> boxes = Boxes();
    const auto after = std::stable_partition(boxes.begin(), boxes.end(), [](const auto& box) {
        return box.rfind("after run: ", 0) != 0;
    });
    const std::vector<std::string> again(after, boxes.end());
    boxes.erase(after, boxes.end());
    EXPECT_EQ(Sorted(boxes), Sorted(c.boxes));
    EXPECT_EQ(Sorted(again), Sorted(c.afterRun));
}

INSTANTIATE_TEST_SUITE_P(
    Benches, DialogBoxesOnce,
    ::testing::Values(OnceCase{"StartWhoseSettingsFileCannotBeCreated",
                               kGt911,
                               OnceCase::Files::None,
                               {std::string("building: ") + chipini::kCreateFailedEn}},
                      OnceCase{"RunWhoseChipIsLostAfterItsImage",
                               kGt911 + "[Faults]\nGoneAfterReset=1\n",
                               OnceCase::Files::Gt911,
                               {std::string("run: ") + chipini::kUiFileMissingShort,
                                std::string("run: ") + chipini::kUiFileMissingZh},
                               {std::string("after run: ") + chipini::kUiFileMissingShort,
                                std::string("after run: ") + chipini::kUiFileMissingZh}},
                      // Every family's fallback name is tried, at the start and by the run's
                      // configuration step, fifty times over.
                      OnceCase{"ChipThatDoesNotAnswerAtTheStartAndInARun",
                               "",
                               OnceCase::Files::Configuration,
                               {std::string("building: ") + chipini::kCreateFailedEn,
                                std::string("start: ") + chipini::kUiFileMissingShort,
                                std::string("start: ") + chipini::kCreateFailedZh,
                                std::string("start: ") + chipini::kUiFileMissingZh,
                                std::string("run: ") + chipini::kCreateFailedEn,
                                std::string("run: ") + chipini::kUiFileMissingShort,
                                std::string("run: ") + chipini::kCreateFailedZh,
                                std::string("run: ") + chipini::kUiFileMissingZh},
                               {std::string("after run: ") + chipini::kCreateFailedEn,
                                std::string("after run: ") + chipini::kUiFileMissingShort,
                                std::string("after run: ") + chipini::kCreateFailedZh,
                                std::string("after run: ") + chipini::kUiFileMissingZh}}),
    [](const auto& info) { return std::string(info.param.name); });

namespace {

// A bridge that comes or goes while a box is open, on a bench whose chip does not answer and
// whose settings files cannot be created, so that every report shows boxes.
struct UnderABoxCase {
    const char* name;
    bool run;        // an upgrade run first (no files: it changes nothing)
    bool arrival;    // a second bridge arrives, outside any box (stage "arrival")
    const char* at;  // the stage at whose first box the bridge comes or goes
    bool removal;    // the bridge the dialog holds goes; else a second bridge comes
    std::vector<std::string> titles;  // the reports' titles, in their order
};

void PrintTo(const UnderABoxCase& c, std::ostream* out) { *out << c.name; }

class DialogBoxesUnderABox : public DialogBench,
                             public ::testing::WithParamInterface<UnderABoxCase> {};

}  // namespace

TEST_P(DialogBoxesUnderABox, ABridgeThatComesOrGoesIsHandledOnceAfterTheWorkUnderTheBox) {
    const UnderABoxCase& c = GetParam();
    Bench("");
    const auto second = std::make_shared<sim::SimBridge>(
        0x27C6, 0x0102, 0x0100, std::vector<sim::SimBridge::Interface>{{1}});
    bool acted = false;
    size_t handlesBefore = 0;
    holdMs_ = 50;  // time for a notification to arrive while the box is open
    onBox_ = [&](const std::string& stage) {
        if (acted || stage != c.at) return;
        acted = true;
        if (!c.removal) {
            world_->bus.Plug(second);
            return;
        }
        handlesBefore = world_->bus.OpenHandleCount();
        const bool secondHeld = dialog_->Device()->Port() == second->Port();
        world_->bus.Unplug(secondHeld ? second : world_->bridge);
    };
    StartDialog();
    ASSERT_TRUE(RunUntilTitles(2));
    if (c.run) {
        ASSERT_TRUE(RunUpgrade());
    }
    if (c.arrival) {
        SetStage("arrival");
        world_->bus.Plug(second);
    }
    ASSERT_TRUE(RunUntilTitles(c.titles.size(), [&] {
        return !c.removal || world_->bus.OpenHandleCount() < handlesBefore;
    }));
    ASSERT_TRUE(acted);
    const std::vector<Title> titles = Titles();
    std::vector<std::string> texts;
    for (const Title& title : titles) {
        texts.push_back(title.text);
        EXPECT_FALSE(title.underBox) << title.text;
    }
    EXPECT_EQ(texts, c.titles);
    // A bridge that went was let go of only after the work under the box had ended.
    if (c.removal) {
        EXPECT_EQ(titles.back().openHandles, handlesBefore);
    } else {
        EXPECT_TRUE(dialog_->Device()->IsOpen());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Benches, DialogBoxesUnderABox,
    ::testing::Values(UnderABoxCase{"ArrivalDuringTheStartUpReportsBox",
                                    false,
                                    false,
                                    "start",
                                    false,
                                    {"start: Current Version", "start: New Version",
                                     "idle: Current Version", "idle: New Version"}},
                      UnderABoxCase{"ArrivalDuringABoxOfTheReportAfterARun",
                                    true,
                                    false,
                                    "after run",
                                    false,
                                    {"start: Current Version", "start: New Version",
                                     "run: New Version", "after run: Current Version",
                                     "after run: Current Version", "after run: New Version"}},
                      UnderABoxCase{"RemovalDuringABoxOfAnArrivalsReport",
                                    false,
                                    true,
                                    "arrival",
                                    true,
                                    {"start: Current Version", "start: New Version",
                                     "arrival: Current Version", "arrival: New Version"}}),
    [](const auto& info) { return std::string(info.param.name); });
