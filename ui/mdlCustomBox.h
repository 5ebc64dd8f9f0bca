#pragma once

#include <cstdint>
#include <string>
#include <vector>

class QWidget;

// The standard message box, with buttons that read the captions of the program's selected
// language instead of the system's.

// Style bits of a box: one button set in the low bits, plus one icon.
namespace BoxStyle {
constexpr std::int32_t OkOnly = 0;
constexpr std::int32_t OkCancel = 1;
constexpr std::int32_t AbortRetryIgnore = 2;
constexpr std::int32_t YesNoCancel = 3;
constexpr std::int32_t YesNo = 4;
constexpr std::int32_t RetryCancel = 5;
constexpr std::int32_t IconError = 16;
constexpr std::int32_t IconQuestion = 32;
constexpr std::int32_t IconExclamation = 48;
constexpr std::int32_t IconInformation = 64;
} // namespace BoxStyle

// What CustomBox returns: the button that was pressed (0 when none was).
namespace BoxResult {
constexpr std::int32_t OK = 1;
constexpr std::int32_t Cancel = 2;
constexpr std::int32_t Abort = 3;
constexpr std::int32_t Retry = 4;
constexpr std::int32_t Ignore = 5;
constexpr std::int32_t Yes = 6;
constexpr std::int32_t No = 7;
} // namespace BoxResult

// Stores the eight button captions (UTF-8, "&" marks an access key) that every later box
// shows. An empty caption leaves that button with its standard English caption.
void CustomBoxCaptions(const std::string& captionOK, const std::string& captionCancel,
                       const std::string& captionAbort, const std::string& captionRetry,
                       const std::string& captionIgnore, const std::string& captionYes,
                       const std::string& captionNo, const std::string& captionHelp);

// Shows a modal box and returns the code of the button pressed (BoxResult). An empty title
// shows the application title "Tellbrook". There is no help system, so helpFile and context
// are accepted and left unused. owner: the window the box is centred on and blocks; when
// null, the active modal window or else the active window.
std::int32_t CustomBox(const std::string& prompt, std::int32_t buttons, const std::string& title,
                       const std::string& helpFile, std::int32_t context, QWidget* owner = nullptr);

// A question in the same box with buttons of the caller's own captions ("&" marks an access
// key), left to right, the first the default. escapeIndex: the button Esc and the close box
// press (-1: none). Returns the index of the button pressed, -1 when none was.
int ChoiceBox(const std::string& prompt, const std::vector<std::string>& captions, int escapeIndex,
              QWidget* owner);
