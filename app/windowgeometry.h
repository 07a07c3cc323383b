#pragma once

class QMainWindow;

// Where the main window was: restored at start, about 80 % of the screen and centred the first
// time, kept when it closes.
namespace WindowGeometry {

void restore(QMainWindow* vWindow);
void save(const QMainWindow* vWindow);

} // namespace WindowGeometry
