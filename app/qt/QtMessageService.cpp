#include "app/qt/QtMessageService.h"

#include <QApplication>
#include <QMessageBox>

#include "app/qt/QtUiLoop.h"

namespace app {

QtMessageService::QtMessageService(QtUiLoop& loop, std::string caption)
    : loop_(loop), stderr_(std::move(caption)) {}

void QtMessageService::ShowBox(const std::string& text) {
    const std::string& caption = stderr_.Caption();
    QMessageBox box(
        QMessageBox::NoIcon,
        caption.empty() ? QCoreApplication::applicationName() : QString::fromStdString(caption),
        QString::fromStdString(text), QMessageBox::Ok, QApplication::activeWindow());
    // A report or notification run inside the box's loop would enter the work under the box
    // half-way, or wait for a lock that work holds.
    const QtUiLoop::TaskHold hold(loop_);
    box.exec();
}

void QtMessageService::ShowMessage(const std::string& text) {
    {
        std::lock_guard<std::mutex> guard(shownMutex_);
        if (!shown_.insert(text).second) return;
    }
    if (QCoreApplication::instance() && loop_.IsLoopThread()) {
        ShowBox(text);
        return;
    }
    const bool shown = loop_.IsRunning() && loop_.PostAndWait([this, &text] { ShowBox(text); });
    if (!shown) stderr_.ShowMessage(text);
}

void QtMessageService::WorkEnded() {
    std::lock_guard<std::mutex> guard(shownMutex_);
    shown_.clear();
}

}  // namespace app
