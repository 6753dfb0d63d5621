// SPDX-License-Identifier: GPL-3.0-or-later
// The moment a start-up benchmark's window is first shown: when the platform has
// exposed it and the expose (and so the first paint) has been handled, the
// program prints "shown <ns>" on CLOCK_MONOTONIC, which the runner reads on the
// same clock, and ends.
#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <cstdio>
#include <ctime>

inline long long MonotonicNs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

class ShownProbe : public QObject {
public:
    explicit ShownProbe(QWindow *window) : window_(window) { window->installEventFilter(this); }

    // After the event at hand has been handled.
    void ReportSoon() {
        if (reported_)
            return;
        reported_ = true;
        QTimer::singleShot(0, [] {
            std::printf("shown %lld\n", MonotonicNs());
            std::fflush(stdout);
            QCoreApplication::quit();
        });
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (watched == window_ && event->type() == QEvent::Expose && window_->isExposed())
            ReportSoon();
        return false;
    }

private:
    QWindow *window_;
    bool reported_ = false;
};

// Shows `window`, runs the event loop until it has been shown, and returns the
// loop's exit code.
inline int ShowAndReport(QWidget &window) {
    window.winId(); // the platform window exists before show, so no expose is missed
    ShownProbe probe(window.windowHandle());
    window.show();
    if (window.windowHandle()->isExposed())
        probe.ReportSoon();
    return QCoreApplication::exec();
}

// The benchmarks always measure the offscreen platform, whatever the display.
inline void UseOffscreenPlatform() {
    qputenv("QT_QPA_PLATFORM", "offscreen");
}
