#pragma once

#include <QApplication>

// Shows the busy cursor while a large data file is read or parsed; never around a message box.
class WaitCursor
{
public:
    explicit WaitCursor(bool vBusy = true) : busy(vBusy)
    {
        if (busy)
            QApplication::setOverrideCursor(Qt::WaitCursor);
    }
    ~WaitCursor() { release(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

    void release()
    {
        if (busy)
            QApplication::restoreOverrideCursor();
        busy = false;
    }

private:
    bool busy;
};
