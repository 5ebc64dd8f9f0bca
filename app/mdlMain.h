#pragma once

#include <string>

class frmMain;

// Start-up: options, languages, message-box captions, then the main window. The program
// then lives on the main window's events. Language sources are looked for in the
// program's own directory.
void Main();

// Start-up with the language sources of languageDirectory.
void StartUp(const std::string& languageDirectory);

// Runs when the main window closes, however it was closed: saves the options and ends the
// program.
void ShutDown();

// The session ends (SIGTERM, SIGHUP): a job under way stops as when its window is closed,
// after its block, with its rescue map saved and its files closed; then ShutDown.
void EndSession();

// The main window while the program runs; null before start-up.
frmMain* MainWindow();
