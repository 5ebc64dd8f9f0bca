#pragma once

#include <string>

class QWidget;

// Saves what the screen shows of a window that is shown (PNG), once it has been laid out and
// painted. 0 on success; otherwise says why on standard error.
int SaveWindowPicture(QWidget& window, const std::string& path);
