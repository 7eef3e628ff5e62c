#include "app/qt/QtDialogHost.h"

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

#include "app/QuillonDlg.h"
#include "app/qt/QtMessageService.h"
#include "app/qt/QtUiLoop.h"
#include "app/qt/QuillonWindow.h"
#include "platform/AsciiCase.h"

namespace app {

namespace {

// While Qt starts: the handler of Qt's messages before ours, and where a fatal one ends.
QtMessageHandler qtHandler = nullptr;
const QtDialogHost::CannotShow* startRefusal = nullptr;

[[noreturn]] void Refuse(const QtDialogHost::CannotShow& cannotShow, const std::string& failure) {
    cannotShow(failure);
    std::fflush(nullptr);
    // Nothing of the program's is taken yet, and Qt may be half-made: nothing is cleaned up.
    std::_Exit(1);
}

// What Qt was asked to start on: the variables that choose its platform and display.
std::string StartFailure() {
    std::string asked;
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* value = std::getenv(name);
        if (!value || !*value) continue;
        asked += std::string(asked.empty() ? " with " : " ") + name + "=\"" + value + "\"";
    }
    return "Qt could not start" + asked;
}

void DuringStart(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    // Qt's own lines stand; its fatal message ends the start with the refusal, not an abort.
    qtHandler(type, context, message);
    if (type == QtFatalMsg) Refuse(*startRefusal, StartFailure());
}

// While it lives, a fatal message of Qt's is the refusal.
class RefuseWhileStarting {
  public:
    explicit RefuseWhileStarting(const QtDialogHost::CannotShow& cannotShow) {
        if (!cannotShow) return;
        startRefusal = &cannotShow;
        qtHandler = qInstallMessageHandler(DuringStart);
        installed_ = true;
    }
    ~RefuseWhileStarting() {
        if (!installed_) return;
        qInstallMessageHandler(qtHandler);
        startRefusal = nullptr;
    }
    RefuseWhileStarting(const RefuseWhileStarting&) = delete;
    RefuseWhileStarting& operator=(const RefuseWhileStarting&) = delete;

  private:
    bool installed_ = false;
};

}  // namespace

struct QtDialogHost::State {
    State(int& argc, char** argv, const std::string& caption)
        : application(argc, argv), messages(loop, caption) {}
    QApplication application;
    QtUiLoop loop;
    QtMessageService messages;
};

QtDialogHost::QtDialogHost(int& argc, char** argv, const std::string& caption,
                           CannotShow cannotShow) {
    {
        const RefuseWhileStarting refusal(cannotShow);
        state_ = std::make_unique<State>(argc, argv, caption);
    }
    // A platform that starts without a screen (a frame buffer that is not there) would end the
    // process only when the window is made, after the program has taken what it works on.
    if (cannotShow && !QGuiApplication::primaryScreen()) {
        Refuse(cannotShow, "Qt's platform \"" + QGuiApplication::platformName().toStdString() +
                               "\" has no screen");
    }
    // The window's close is the program's close request; nothing ends the loop behind it.
    QApplication::setQuitOnLastWindowClosed(false);
}

QtDialogHost::~QtDialogHost() = default;

UiLoop& QtDialogHost::Loop() { return state_->loop; }

platform::MessageService& QtDialogHost::Messages() { return state_->messages; }

bool QtDialogHost::DisplayAvailable() {
    auto set = [](const char* name) {
        const char* value = std::getenv(name);
        return value && *value;
    };
    // X11 and Wayland need their display, the other platforms none.
    auto usable = [&](const std::string& platform) {
        if (platform.rfind("xcb", 0) == 0) return set("DISPLAY");
        if (platform.rfind("wayland", 0) == 0) return set("WAYLAND_DISPLAY");
        return true;
    };
    // Without QT_QPA_PLATFORM Qt looks for an X11 or Wayland display.
    if (!set("QT_QPA_PLATFORM")) return set("DISPLAY") || set("WAYLAND_DISPLAY");
    // Otherwise it tries the platforms the variable names, in turn ("wayland;xcb"), and no
    // other: an entry is a name, in any case, with its arguments after ":" ("xcb:..."); an
    // entry without a name (";", ":") names none. When none is usable, Qt ends the process.
    std::istringstream entries(std::getenv("QT_QPA_PLATFORM"));
    for (std::string entry; std::getline(entries, entry, ';');) {
        std::istringstream parts(entry);
        std::string name;
        while (name.empty() && std::getline(parts, name, ':')) {
        }
        if (!name.empty() && usable(platform::AsciiLower(name))) return true;
    }
    return false;
}

void QtDialogHost::RunDialog(CQuillonDlg& dialog, LogModel& log,
                             const std::function<void(QuillonWindow&)>& shown) {
    QuillonWindow window(dialog, log, [this] { state_->loop.Quit(); });
    dialog.OnInitDialog();
    window.ShowCentred();
    if (shown) shown(window);
    state_->loop.Run();
}

}  // namespace app
