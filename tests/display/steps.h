// Steps of a test on a real display, run one after another from a timer so they go on inside
// every loop Setup runs.
#pragma once

#include "window/dialog.h"
#include "window/window_internal.h"

#include <QApplication>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace display {

using Clock = std::chrono::steady_clock;

// How long a step may wait for what it waits for: far more than the window system needs.
constexpr auto StepLimit = std::chrono::seconds(10);

// Steps run one after another from a timer, so they go on inside every loop Setup runs: its
// message loop, a dialog's, a message box's. A step runs once its condition holds; one that waits
// too long fails the test, and every dialog and box still open is closed so the test can end.
class Steps {
  public:
    HWND main = nullptr; // Setup's main window
    struct Step {
        std::string what;
        std::function<bool()> ready; // null: at once
        std::function<void()> act;
    };

    void Run(std::vector<Step> steps) {
        steps_ = std::move(steps);
        next_ = 0;
        done_ = false;
        since_ = Clock::now();
        QTimer timer;
        QObject::connect(&timer, &QTimer::timeout, [this] { Tick(); });
        timer.start(10);
        MSG msg;
        while (!done_ && GetMessageW(&msg, nullptr, 0, 0)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }

  private:
    void Tick() {
        if (done_) return;
        if (abandoning_) return Abandon();
        Step& step = steps_[next_];
        if (step.ready && !step.ready()) {
            if (Clock::now() - since_ < StepLimit) return;
            ADD_FAILURE() << "timed out waiting: " << step.what;
            abandoning_ = true;
            return;
        }
        SCOPED_TRACE(step.what);
        if (step.act) step.act();
        since_ = Clock::now();
        if (++next_ == steps_.size()) Finish();
    }
    // Closes what is open, one each time, until Setup's main screen is in front again.
    void Abandon() {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            modal->close();
            return;
        }
        const HWND top = GetForegroundWindow();
        if (!top || top == main) return Finish();
        EndDialog(top, IDCANCEL);
    }
    void Finish() {
        done_ = true;
        abandoning_ = false;
        PostMessageW(nullptr, WM_NULL, 0, 0); // the loop above looks at done_ again
    }

    std::vector<Step> steps_;
    std::size_t next_ = 0;
    bool done_ = false;
    bool abandoning_ = false;
    Clock::time_point since_;
};

} // namespace display
